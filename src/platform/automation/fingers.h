// src/platform/automation/fingers.h
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/world.h"

namespace engine::automation {

// Scripted fingers for automation's `drag`: each gesture presses at its first
// point, slides along its points over a number of frames and lifts, written
// into the world's input state at the start of each frame exactly as the
// platform writes a real finger (a Touch with its phase and movement, and the
// UI event system's press, moves and release). Positions are drawable pixels,
// origin top-left, y running down. Several gestures with different ids play
// at once (a pinch).
class FingerDrags final : public System {
public:
    struct Gesture {
        long long id = 0;
        std::vector<Vec2> points; // from, via..., to: at least two
        std::int64_t frames = 1; // frames of movement between the press and the release
    };

    // Starts a gesture on the next frame. An id already dragging is refused.
    Result<void> start(Gesture g);
    // Frames left for the gesture with that id (press, moves and release), 0 if none.
    std::int64_t frames_left(long long id) const;
    bool busy() const { return !m_playing.empty(); }

    void begin_frame(World& world, double real_dt) override;

    // Where a gesture's finger is after `step` of its `frames` moves: along
    // the polyline by length, so the finger keeps one speed across its points.
    static Vec2 point_at(const std::vector<Vec2>& points, std::int64_t step, std::int64_t frames);

private:
    struct Playing {
        Gesture gesture;
        std::int64_t step = 0; // 0 the press, 1..frames the moves, frames + 1 the release
        Vec2 at { 0 };
    };
    std::vector<Playing> m_playing;
};

} // namespace engine::automation

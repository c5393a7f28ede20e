// src/platform/ui/notice.h
#pragma once

#include <string>

#include <glm/vec2.hpp>

#include "platform/core/world.h"

namespace engine::render {
struct Frame;
}

namespace engine::ui {

// A short line for the player along the bottom of the screen, over
// everything, for a few real seconds (so also while the game is paused). The
// progress store's one "cannot be saved" notice is shown this way, once.
class Notice final : public System {
public:
    static constexpr double kShowSeconds = 6.0;

    void show(std::string text, double seconds = kShowSeconds);
    const std::string& text() const { return m_text; }
    bool shown() const { return m_left > 0; }

    // Counts down on real time; picks up the store's notice.
    void begin_frame(World& world, double real_dt) override;
    // A UI pass after the advert card.
    void draw(render::Frame& f, glm::ivec2 drawable) const;

private:
    std::string m_text;
    double m_left = 0;
};

} // namespace engine::ui

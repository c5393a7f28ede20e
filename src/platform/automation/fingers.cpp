/*
 * Plays scripted touch gestures into the world's input, one step per gesture and frame. start()
 * queues a gesture, begin_frame() writes its touch and pointer event and advances its step, and
 * point_at() turns that step into a position. The step kept in m_playing drives it: frames_left()
 * counts from it, and a gesture leaves the list once its release is written.
 */
#include "platform/automation/fingers.h"

#include <algorithm>

namespace engine::automation {

Result<void> FingerDrags::start(Gesture g)
{
    if (g.points.size() < 2)
        return fail("a drag needs at least two points");
    if (const std::int64_t left = frames_left(g.id); left > 0)
        return fail("finger {} is still dragging ({} frames left)", g.id, left);
    m_playing.push_back({ std::move(g), 0, Vec2(0) });
    m_playing.back().at = m_playing.back().gesture.points.front();
    return {};
}

std::int64_t FingerDrags::frames_left(long long id) const
{
    // The 2 counts the press and the release: with frames = 3 a fresh gesture has 5 left, and 1
    // just before its release.
    for (const Playing& p : m_playing)
        if (p.gesture.id == id)
            return p.gesture.frames + 2 - p.step;
    return 0;
}

Vec2 FingerDrags::point_at(const std::vector<Vec2>& points, std::int64_t step, std::int64_t frames)
{
    if (points.empty())
        return Vec2(0);
    if (frames <= 0 || step >= frames)
        return points.back();
    double total = 0;
    for (std::size_t i = 1; i < points.size(); ++i)
        total += glm::distance(points[i - 1], points[i]);
    if (total <= 0)
        return points.back();
    double along = total * static_cast<double>(step) / static_cast<double>(frames);
    // Spends the travelled length segment by segment. For (0,0), (30,0), (30,10) at step 2 of 4,
    // along is 20 of 40 and falls in the first segment at 20/30, giving (20,0).
    for (std::size_t i = 1; i < points.size(); ++i) {
        const double length = glm::distance(points[i - 1], points[i]);
        if (along <= length && length > 0)
            return glm::mix(points[i - 1], points[i], static_cast<float>(along / length));
        along -= length;
    }
    return points.back();
}

void FingerDrags::begin_frame(World& world, double)
{
    if (m_playing.empty())
        return;
    InputState& in = world.input();
    using K = PointerEvent::Kind;
    for (Playing& p : m_playing) {
        const Gesture& g = p.gesture;
        Touch t { g.id, p.at, Vec2(0), TouchPhase::Began };
        K kind = K::Press;
        if (p.step > g.frames) {
            t.phase = TouchPhase::Ended;
            kind = K::Release;
        } else if (p.step > 0) {
            const Vec2 next = point_at(g.points, p.step, g.frames);
            t.delta = next - p.at;
            t.position = p.at = next;
            // A finger held still is stationary on a real device.
            t.phase = t.delta == Vec2(0) ? TouchPhase::Stationary : TouchPhase::Moved;
            kind = K::Move;
        }
        // The same finger stays in its place in the touch list.
        auto it = std::find_if(
            in.touches.begin(), in.touches.end(), [&](const Touch& old) { return old.id == g.id; });
        if (it == in.touches.end())
            in.touches.push_back(t);
        else
            *it = t;
        // A stationary finger keeps its touch but sends no pointer move.
        if (kind != K::Move || t.phase == TouchPhase::Moved)
            in.pointer_events.push_back({ kind, g.id, t.position });
        ++p.step;
    }
    // Done after the loop, since erasing inside it would upset the iteration.
    std::erase_if(m_playing, [](const Playing& p) { return p.step > p.gesture.frames + 1; });
}

} // namespace engine::automation

/*
 * Turns a held pointer's position into a movement per frame. A press stores the pointer's id and
 * starting point; on_frame then takes the difference from PointerOld and moves PointerOld on.
 * Positions go through screen_up before they are stored or compared, so both sides of the
 * subtraction have y running up.
 */
#include "presentation/FixedTouchField.h"

#include <algorithm>

#include "platform/core/world.h"

namespace game {

// On a screen 1080 high, a y of 100 from the top becomes 980.
engine::Vec2 screen_up(const engine::World& world, engine::Vec2 top_left)
{
    return { top_left.x, world.input().screen_size.y - top_left.y };
}

void FixedTouchField::reflect(engine::ClassBuilder<FixedTouchField>& c)
{
    c.field("TouchDist", &FixedTouchField::TouchDist)
        .field("PointerOld", &FixedTouchField::PointerOld)
        .field("PointerId", &FixedTouchField::PointerId)
        .field("Pressed", &FixedTouchField::Pressed)
        .static_field("instance", &FixedTouchField::instance);
}

void FixedTouchField::pointer_pressed(engine::World& world, const engine::ui::PointerInfo& p)
{
    Pressed = true;
    m_pointer = p.pointer;
    // Clamped so that narrowing cannot wrap: a larger id shows as 0x7fffffff, while m_pointer
    // keeps the full one for the search in on_frame.
    PointerId = static_cast<int>(std::clamp<long long>(p.pointer, -1, 0x7fffffff));
    // Starts the difference at the press, or the first frame would report the jump from where the
    // last drag ended.
    PointerOld = screen_up(world, p.position);
}

void FixedTouchField::pointer_released(engine::World&, const engine::ui::PointerInfo&)
{
    Pressed = false;
}

void FixedTouchField::on_frame()
{
    if (!Pressed) {
        TouchDist = engine::Vec2(0);
        return;
    }
    // The finger that pressed, found by its id; a mouse (or a pointer no
    // longer in the touch list) follows the mouse.
    const auto& input = world().input();
    engine::Vec2 now = input.mouse_position;
    if (m_pointer >= 0) {
        const auto it = std::find_if(input.touches.begin(), input.touches.end(),
            [this](const engine::Touch& t) { return t.id == m_pointer; });
        if (it != input.touches.end())
            now = it->position;
    }
    now = screen_up(world(), now);
    TouchDist = now - PointerOld;
    PointerOld = now;
}

} // namespace game

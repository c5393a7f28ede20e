/*
 * Turns a pointer's movement round a rect's centre into an angle, and that into a value from -1 to
 * 1. pointer_down stores the pointer and its bearing, each pointer_move adds the change in
 * bearing, and pointer_up or on_disable lets go. update winds a released wheel back and writes the
 * angle to the UiRect, held or not.
 */
#include "platform/ui/steering_wheel.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/canvas.h"

namespace engine::ui {
namespace {

// The pointer's bearing round the rect's centre, degrees clockwise on
// screen (y down); nothing right at the centre, where it is undefined.
std::optional<float> bearing(const PointerInfo& p)
{
    const Vec2 centre { p.rect.x + p.rect.z * 0.5f, p.rect.y + p.rect.w * 0.5f };
    const Vec2 d = p.position - centre;
    if (glm::dot(d, d) < 1.0f)
        return std::nullopt;
    return glm::degrees(std::atan2(d.y, d.x));
}

} // namespace

float SteeringWheel::value() const
{
    return maxAngle > 0 ? std::clamp(m_angle.value / maxAngle, -1.0f, 1.0f) : 0.0f;
}

void SteeringWheel::update(float real_dt)
{
    if (!is_held() && m_angle.value != 0.0f) {
        // At the default 360 degrees a second, a turn of 90 takes a quarter of a second. The max
        // and min below stop at zero, so the wheel does not swing past it.
        const float step = std::max(0.0f, releaseSpeed) * std::max(0.0f, real_dt);
        m_angle.value
            = m_angle.value > 0 ? std::max(0.0f, m_angle.value - step) : std::min(0.0f, m_angle.value + step);
    }
    if (auto* r = get_component<UiRect>())
        r->rotation = m_angle.value;
}

void SteeringWheel::on_disable()
{
    // Drops only the hold; the angle stays for update to unwind.
    m_pointer.value.reset();
    m_last.value.reset();
}

void SteeringWheel::pointer_down(World&, const PointerInfo& p)
{
    if (is_held())
        return; // one hand on the wheel
    m_pointer.value = p.pointer;
    // Empty if the press lands on the centre; the first usable move then only sets the bearing.
    m_last.value = bearing(p);
}

void SteeringWheel::pointer_move(World&, const PointerInfo& p)
{
    if (m_pointer.value != p.pointer)
        return;
    const auto now = bearing(p);
    if (!now)
        return;
    if (m_last.value) {
        // From 175 to -175 the raw difference is -350, which the rounding below turns into 10.
        float delta = *now - *m_last.value;
        // The short way round: crossing the left side (±180°) is no jump.
        delta -= 360.0f * std::round(delta / 360.0f);
        m_angle.value = std::clamp(m_angle.value + delta, -maxAngle, maxAngle);
    }
    m_last.value = now;
}

void SteeringWheel::pointer_up(World&, const PointerInfo& p)
{
    if (m_pointer.value != p.pointer)
        return;
    m_pointer.value.reset();
    m_last.value.reset();
}

void SteeringWheel::reflect(ClassBuilder<SteeringWheel>& c)
{
    c.field("maxAngle", &SteeringWheel::maxAngle, [](const float& v) {
         return v > 0 ? std::string() : fmt::format("{} is not above 0", v);
     }).field("releaseSpeed", &SteeringWheel::releaseSpeed, [](const float& v) {
        return v >= 0 ? std::string() : fmt::format("{} is below 0", v);
    });
}

} // namespace engine::ui

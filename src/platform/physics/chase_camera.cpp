// src/platform/physics/chase_camera.cpp
#include "platform/physics/chase_camera.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

#include "platform/core/world.h"
#include "platform/physics/physics_system.h"

namespace engine::physics {
namespace {

constexpr float kJump = 30.0f; // m in one frame: a placement, not a drive

std::string not_negative(const float& v)
{
    return std::isfinite(v) && v >= 0.0f ? std::string() : fmt::format("must be >= 0 (got {})", v);
}

std::string finite(const float& v)
{
    return std::isfinite(v) ? std::string() : std::string("must be finite");
}

// The angle a - b, wrapped into (-pi, pi].
float angle_between(float a, float b)
{
    const float pi = glm::pi<float>();
    // fmod leaves a value strictly between -2 pi and 2 pi, so one correction is enough: 3 - (-3) =
    // 6 becomes about -0.28.
    float d = std::fmod(a - b, 2.0f * pi);
    if (d > pi)
        d -= 2.0f * pi;
    else if (d <= -pi)
        d += 2.0f * pi;
    return d;
}

// Looking along a direction (not zero), no roll.
Quat looking_along(Vec3 d)
{
    d = glm::normalize(d);
    const float yaw = std::atan2(d.x, d.z);
    // Rounding in normalize can leave a component a hair beyond 1, for which asin would give NaN.
    // The sign makes a downward direction a positive pitch.
    const float pitch = std::asin(std::clamp(-d.y, -1.0f, 1.0f));
    return quat_from_euler({ glm::degrees(pitch), glm::degrees(yaw), 0.0f });
}

} // namespace

void damp_to_zero(float& x, float& v, float dt, float smooth)
{
    if (!(smooth > 0.0f)) {
        x = 0.0f;
        v = 0.0f;
        return;
    }
    if (!(dt > 0.0f))
        return;
    // x(t) = (x0 + (v0 + w x0) t) e^(-w t), the critically damped solution.
    const float w = 2.0f / smooth;
    const float e = std::exp(-w * dt);
    // k needs the old x and v, so it is taken before either is overwritten. With x = 1, v = 0,
    // smooth = 0.5 and dt = 0.25: w = 4, k = 4, x becomes 2/e = 0.74 and v becomes -4/e = -1.47.
    const float k = v + w * x;
    x = (x + k * dt) * e;
    v = (v - w * k * dt) * e;
}

void ChaseCamera::reflect(ClassBuilder<ChaseCamera>& c)
{
    c.field("target", &ChaseCamera::target)
        .field("distance", &ChaseCamera::distance,
            [](const float& v) {
                return std::isfinite(v) && v > 0.0f ? std::string() : fmt::format("must be > 0 (got {})", v);
            })
        .field("height", &ChaseCamera::height, finite)
        .field("lookAhead", &ChaseCamera::lookAhead, not_negative)
        .field("lookHeight", &ChaseCamera::lookHeight, finite)
        .field("smoothTime", &ChaseCamera::smoothTime, not_negative)
        .field("wallMargin", &ChaseCamera::wallMargin, not_negative);
}

Object* ChaseCamera::followed() const
{
    if (target)
        return target.get();
    const PhysicsSystem* s = PhysicsSystem::of(&world());
    const CarController* car = s ? s->player_car() : nullptr;
    return car ? &car->object() : nullptr;
}

void ChaseCamera::on_late_frame()
{
    Object* t = followed();
    if (!t)
        return;
    const float dt = time().delta;
    const Vec3 at = t->transform().position();
    const Vec3 fwd = t->transform().forward();
    const Vec3 flat(fwd.x, 0.0f, fwd.z);
    // Nose straight up or down: keep the heading it had.
    const float heading = glm::length(flat) > 0.1f ? std::atan2(flat.x, flat.z) : m_yaw.value;

    // The order matters: the remembered target and position mean nothing until a first frame has
    // set m_placed.
    const bool fresh
        = !m_placed.value || m_last.value.get() != t || glm::distance(at, m_last_position.value) > kJump;
    if (fresh) {
        m_yaw.value = heading;
        m_pivot_y.value = at.y;
        m_yaw_speed.value = m_pivot_speed.value = m_sight_speed.value = 0.0f;
    } else {
        // The offset from the heading is damped, not the yaw itself, so the camera turns the short
        // way round: yaw -175 degrees and heading 175 give an offset of 10, not -350.
        float off = angle_between(m_yaw.value, heading);
        damp_to_zero(off, m_yaw_speed.value, dt, smoothTime);
        m_yaw.value = heading + off;
        float rise = m_pivot_y.value - at.y;
        damp_to_zero(rise, m_pivot_speed.value, dt, smoothTime);
        m_pivot_y.value = at.y + rise;
    }
    // Recorded before the early return below, so a frame that cannot place the camera still counts
    // as followed.
    m_placed.value = true;
    m_last.value = *t;
    m_last_position.value = at;

    const Vec3 ahead(std::sin(m_yaw.value), 0.0f, std::cos(m_yaw.value));
    const Vec3 pivot(at.x, m_pivot_y.value, at.z);
    // Both ends of the sight line hang on the damped height but the target's true x and z. With
    // the default settings the line is sqrt(11² + 3²) = 11.4 m long.
    const Vec3 eye = pivot + Vec3(0.0f, lookHeight, 0.0f);
    const Vec3 wanted = pivot + Vec3(0.0f, height, 0.0f) - ahead * distance;
    const Vec3 ray = wanted - eye;
    const float full = glm::length(ray);
    if (full < 1e-4f)
        return;
    const Vec3 dir = ray / full;

    // The first wall on the line of sight; the vehicle and other bodies
    // never count.
    float clear = full;
    // Without a physics system or a hit, the full length stays. A hit at 6 m with the default
    // margin leaves 5.6 m, and a hit nearer than the margin leaves 0, never a point behind the
    // eye.
    if (PhysicsSystem* s = PhysicsSystem::of(&world()))
        if (const auto hit = s->raycast_static(eye, wanted))
            clear = std::max(0.0f, hit->distance - wallMargin);
    if (fresh || clear < m_sight.value) {
        m_sight.value = clear; // in at once: never behind the wall
        m_sight_speed.value = 0.0f;
    } else {
        // Here the offset is zero or negative, for example 5.6 - 11.4 = -5.8, and shrinking it
        // lets the camera back out.
        float out = m_sight.value - clear;
        damp_to_zero(out, m_sight_speed.value, dt, smoothTime);
        m_sight.value = clear + out;
    }

    const Vec3 cam = eye + dir * m_sight.value;
    const Vec3 look = pivot + Vec3(0.0f, lookHeight, 0.0f) + ahead * lookAhead;
    transform().set_position(cam);
    // With the camera on the point it looks at there is no direction to normalize, so the old
    // rotation stays.
    if (glm::length(look - cam) > 1e-4f)
        transform().set_rotation(looking_along(look - cam));
}

} // namespace engine::physics

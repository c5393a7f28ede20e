// src/platform/physics/ai_driver.cpp
#include "platform/physics/ai_driver.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace engine::physics {
namespace {

constexpr float half_pi = 1.5707963f;

glm::vec2 flat(glm::vec3 v)
{
    return { v.x, v.z };
}

// Signed angle from a to b around +y, positive towards +x (right).
float heading_error(glm::vec2 forward, glm::vec2 to_target)
{
    // forward (0,1) with target (1,0) is a right turn: a positive angle.
    const float cross = forward.y * to_target.x - forward.x * to_target.y;
    return std::atan2(cross, glm::dot(forward, to_target));
}

} // namespace

AiDriver::AiDriver(std::vector<glm::vec3> waypoints, float max_speed_kmh, bool loop)
    : m_points(std::move(waypoints))
    , m_max_speed(max_speed_kmh)
    , m_loop(loop)
{
}

void AiDriver::set_index(std::size_t i)
{
    m_index = m_points.empty() ? 0 : std::min(i, m_points.size() - 1);
    m_finished = false;
}

std::size_t AiDriver::next(std::size_t i) const
{
    if (i + 1 < m_points.size())
        return i + 1;
    return m_loop ? 0 : i;
}

float AiDriver::corner_speed(std::size_t i) const
{
    const std::size_t n = m_points.size();
    if (n < 3 || (!m_loop && (i == 0 || i + 1 >= n)))
        return !m_loop && i + 1 >= n ? 0.0f : m_max_speed;
    const std::size_t prev = i == 0 ? n - 1 : i - 1;
    const glm::vec2 in = flat(m_points[i] - m_points[prev]);
    const glm::vec2 out = flat(m_points[next(i)] - m_points[i]);
    if (glm::length(in) < 1e-3f || glm::length(out) < 1e-3f)
        return m_max_speed;
    if (m_settings.lateral_grip > 0.0f) {
        // The circle through the three points: R = abc / (2 |cross|).
        const glm::vec2 across = in + out;
        const float cross = std::abs(in.x * out.y - in.y * out.x);
        if (cross < 1e-4f)
            return m_max_speed;
        const float radius = glm::length(in) * glm::length(out) * glm::length(across) / (2.0f * cross);
        const float v = std::sqrt(m_settings.lateral_grip * radius) * 3.6f;
        return std::min(m_max_speed, std::max(v, 5.0f));
    }
    const float turn = std::abs(heading_error(glm::normalize(in), glm::normalize(out)));
    // Straight on: full speed; a right angle: the corner speed; sharper: less.
    const float f = turn / half_pi;
    const float corner = std::max(m_settings.corner_speed_kmh * (f > 1.0f ? 1.0f / f : 1.0f), 5.0f);
    return std::min(m_max_speed, m_max_speed + (corner - m_max_speed) * std::min(f, 1.0f));
}

// The point look_ahead metres further along the path than the vehicle's
// projection onto the segment it is driving.
glm::vec3 AiDriver::steer_target(glm::vec3 pos) const
{
    std::size_t i = m_index;
    glm::vec3 at = pos;
    const bool has_prev = m_loop || m_index > 0;
    if (has_prev) {
        const glm::vec3 a = m_points[m_index == 0 ? m_points.size() - 1 : m_index - 1];
        const glm::vec3 b = m_points[m_index];
        const glm::vec3 ab = b - a;
        const float len2 = glm::dot(ab, ab);
        if (len2 > 1e-6f)
            at = a + ab * std::clamp(glm::dot(pos - a, ab) / len2, 0.0f, 1.0f);
    }
    float left = m_settings.look_ahead;
    for (std::size_t guard = 0; guard <= m_points.size(); ++guard) {
        const glm::vec3 to = m_points[i] - at;
        const float d = glm::length(to);
        if (d >= left)
            return at + to * (left / d);
        left -= d;
        at = m_points[i];
        const std::size_t n = next(i);
        if (n == i)
            break;
        i = n;
    }
    return at;
}

void AiDriver::advance(glm::vec3 pos)
{
    // Reached when close, or when past the waypoint along the segment in.
    for (std::size_t guard = 0; guard < m_points.size() && !m_finished; ++guard) {
        const glm::vec3 p = m_points[m_index];
        bool reached = glm::length(flat(pos - p)) < m_settings.reach_radius;
        if (!reached && (m_loop || m_index > 0)) {
            const glm::vec3 a = m_points[m_index == 0 ? m_points.size() - 1 : m_index - 1];
            const glm::vec2 ab = flat(p - a);
            reached = glm::dot(ab, ab) > 1e-6f && glm::dot(flat(pos - a), ab) >= glm::dot(ab, ab);
        }
        if (!reached)
            return;
        if (m_index + 1 < m_points.size()) {
            ++m_index;
        } else if (m_loop) {
            m_index = 0;
            ++m_laps;
        } else {
            m_finished = true;
        }
    }
}

VehicleInput AiDriver::update(const Pose& pose, float speed_kmh, float dt)
{
    (void)dt; // the controller is stateless between updates
    if (!m_enabled || m_points.empty())
        return {};
    advance(pose.position);
    if (m_finished)
        return VehicleInput { 0.0f, 1.0f, 0.0f, false };

    const glm::vec2 forward = flat(pose.rotation * glm::vec3(0, 0, 1));
    const glm::vec2 to_target = flat(steer_target(pose.position) - pose.position);
    float error = 0.0f;
    if (glm::length(forward) > 1e-4f && glm::length(to_target) > 1e-4f)
        error = heading_error(glm::normalize(forward), glm::normalize(to_target));

    VehicleInput in;
    in.steer = std::clamp(error / m_settings.full_steer_angle, -1.0f, 1.0f);

    // The fastest speed from which a comfortable stop still makes the corner
    // speed of this waypoint and the next.
    const auto allowed = [&](std::size_t i, float distance) {
        const float v = corner_speed(i) / 3.6f;
        return std::sqrt(v * v + 2.0f * m_settings.deceleration * std::max(distance, 0.0f)) * 3.6f;
    };
    const float d0 = glm::length(flat(m_points[m_index] - pose.position));
    const std::size_t n1 = next(m_index);
    float wanted = std::min(m_max_speed, allowed(m_index, d0));
    if (m_settings.lateral_grip > 0.0f) {
        // Every waypoint within the horizon: the curve after a long straight
        // is braked for in time.
        float along = d0;
        std::size_t i = m_index;
        for (std::size_t guard = 0; guard < m_points.size() && along < m_settings.brake_horizon; ++guard) {
            const std::size_t n = next(i);
            if (n == i)
                break;
            along += glm::length(flat(m_points[n] - m_points[i]));
            i = n;
            wanted = std::min(wanted, allowed(i, along));
        }
    } else if (n1 != m_index) {
        wanted = std::min(wanted, allowed(n1, d0 + glm::length(flat(m_points[n1] - m_points[m_index]))));
    }
    // Off line (pointing away from the path): slow down until back on it.
    wanted *= 1.0f - 0.6f * std::min(std::abs(error) / half_pi, 1.0f);

    const float gap = wanted - speed_kmh;
    if (gap >= 0.0f) {
        in.throttle = std::clamp(gap / 8.0f, 0.0f, 1.0f);
    } else if (gap < -3.0f) {
        in.brake = std::clamp(-gap / 15.0f, 0.0f, 1.0f);
    }
    return in;
}

} // namespace engine::physics

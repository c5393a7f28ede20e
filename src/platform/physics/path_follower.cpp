// src/platform/physics/path_follower.cpp
#include "platform/physics/path_follower.h"

#include <cmath>
#include <utility>

namespace engine::physics {

PathFollower::PathFollower(std::vector<glm::vec3> waypoints, float speed, bool loop)
    : m_points(std::move(waypoints))
    , m_speed(speed)
    , m_loop(loop)
{
    if (m_points.empty()) {
        m_finished = true;
        return;
    }
    m_pose.position = m_points.front();
    if (m_points.size() < 2)
        m_finished = true;
    else
        face(m_points[1] - m_points[0]);
}

void PathFollower::pause(float seconds)
{
    m_paused = true;
    m_pause_left = std::isfinite(seconds) && seconds > 0.0f ? seconds : 0.0f;
}

void PathFollower::resume()
{
    m_paused = false;
    m_pause_left = 0.0f;
}

// Yaw to the direction on the ground, then pitch up or down it; +z forward.
void PathFollower::face(glm::vec3 d)
{
    const float len = glm::length(d);
    if (!(len > 1e-5f))
        return;
    d /= len;
    const float yaw = std::atan2(d.x, d.z);
    const float pitch = -std::asin(glm::clamp(d.y, -1.0f, 1.0f));
    m_pose.rotation = glm::angleAxis(yaw, glm::vec3(0, 1, 0)) * glm::angleAxis(pitch, glm::vec3(1, 0, 0));
}

Pose PathFollower::update(float dt)
{
    if (!std::isfinite(dt) || dt <= 0.0f)
        return m_pose;
    if (m_paused) {
        if (m_pause_left == 0.0f)
            return m_pose;
        m_pause_left -= dt;
        // A timed pause that ends inside this update moves for the rest of
        // it. The tolerance absorbs summed step error: 100 steps of 0.02 s
        // must end a 2 s pause.
        if (m_pause_left > 1e-4f)
            return m_pose;
        dt = std::max(-m_pause_left, 0.0f);
        resume();
    }
    float left = m_speed * dt;
    for (std::size_t guard = 0; left > 0.0f && !m_finished && guard <= m_points.size() + 1; ++guard) {
        const glm::vec3 to = m_points[m_index] - m_pose.position;
        const float d = glm::length(to);
        if (d > left) {
            m_pose.position += to * (left / d);
            face(to);
            break;
        }
        left -= d;
        m_pose.position = m_points[m_index];
        if (m_index + 1 < m_points.size()) {
            ++m_index;
        } else if (m_loop) {
            m_index = 0;
        } else {
            m_finished = true;
            break;
        }
        face(m_points[m_index] - m_pose.position);
    }
    return m_pose;
}

} // namespace engine::physics

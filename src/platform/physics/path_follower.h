// src/platform/physics/path_follower.h
#pragma once

#include <cstddef>
#include <vector>

#include <glm/glm.hpp>

#include "platform/physics/physics_types.h"

namespace engine::physics {

// Moves a pose along waypoints at a set speed, facing the way it goes: for
// traffic driven as kinematic bodies, not by physics. Starts at the first
// waypoint; loops or stops at the last.
class PathFollower {
public:
    PathFollower(std::vector<glm::vec3> waypoints, float speed, bool loop = true);

    // Advances by dt seconds and returns the new pose.
    Pose update(float dt);
    Pose pose() const { return m_pose; }

    // Stands still for `seconds`; 0 means until resume().
    void pause(float seconds);
    void resume();
    bool is_paused() const { return m_paused; }

    void set_speed(float metres_per_second) { m_speed = metres_per_second; }
    float speed() const { return m_speed; }
    // The waypoint being moved to.
    std::size_t index() const { return m_index; }
    bool is_finished() const { return m_finished; }

private:
    void face(glm::vec3 direction);

    std::vector<glm::vec3> m_points;
    float m_speed;
    bool m_loop;
    bool m_paused = false;
    bool m_finished = false;
    float m_pause_left = 0.0f; // 0 with m_paused: until resume()
    std::size_t m_index = 1;
    Pose m_pose;
};

} // namespace engine::physics

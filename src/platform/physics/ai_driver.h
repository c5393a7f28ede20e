// src/platform/physics/ai_driver.h
#pragma once

#include <cstddef>
#include <vector>

#include <glm/glm.hpp>

#include "platform/physics/physics_types.h"
#include "platform/physics/vehicle.h"

namespace engine::physics {

// Tuning of the computer driver; the defaults suit a car on town roads.
struct AiDriverSettings {
    float look_ahead = 8.0f; // m along the path to the point it steers at
    float reach_radius = 3.0f; // m from a waypoint that counts as reached
    float full_steer_angle = 0.5f; // rad of heading error that gives full lock
    float corner_speed_kmh = 15.0f; // for a right-angle corner; gentler bends allow more
    float deceleration = 3.0f; // m/s² it plans to brake with before a corner
    // m/s² of sideways grip it drives curves with: > 0 takes each waypoint's
    // allowed speed from the radius of the circle through it and its two
    // neighbours (v = sqrt(grip x radius)) and plans its braking over the
    // waypoints of the next `brake_horizon` metres; 0 keeps the angle rule.
    float lateral_grip = 0.0f;
    float brake_horizon = 120.0f; // m
};

// Drives a vehicle along a list of waypoints: steers at a point a little
// ahead on the path, slows for sharp corners, and either loops or stops at
// the last waypoint. Pure logic: the caller feeds it the pose and speed and
// applies the input it returns.
class AiDriver {
public:
    AiDriver(std::vector<glm::vec3> waypoints, float max_speed_kmh, bool loop = true);

    // One control update: dt in seconds, speed signed along the vehicle's
    // forward axis. Off, finished or without waypoints: no throttle (coasting
    // when off, braking when finished).
    VehicleInput update(const Pose& pose, float speed_kmh, float dt);

    // km/h; may change while driving.
    void set_max_speed_kmh(float kmh) { m_max_speed = kmh; }
    float max_speed_kmh() const { return m_max_speed; }
    void set_enabled(bool on) { m_enabled = on; }
    bool is_enabled() const { return m_enabled; }
    void set_loop(bool on) { m_loop = on; }
    // The waypoint being driven to; setting it restarts a finished drive.
    std::size_t index() const { return m_index; }
    void set_index(std::size_t i);
    // Only without looping: the last waypoint was reached.
    bool is_finished() const { return m_finished; }
    // Laps completed while looping.
    int laps() const { return m_laps; }
    AiDriverSettings& settings() { return m_settings; }

private:
    std::size_t next(std::size_t i) const;
    float corner_speed(std::size_t i) const; // km/h allowed through waypoint i
    glm::vec3 steer_target(glm::vec3 pos) const;
    void advance(glm::vec3 pos);

    std::vector<glm::vec3> m_points;
    float m_max_speed;
    bool m_loop;
    bool m_enabled = true;
    bool m_finished = false;
    std::size_t m_index = 0;
    int m_laps = 0;
    AiDriverSettings m_settings;
};

} // namespace engine::physics

// src/platform/physics/vehicle.h
#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

namespace engine::physics {

// One wheel of a raycast vehicle. Lengths in metres, in the chassis frame
// (+y up, +z forward, +x right).
struct WheelDesc {
    glm::vec3 connection { 0.0f }; // where the suspension ray starts
    float radius = 0.35f;
    float width = 0.25f; // for drawing only
    float suspension_rest_length = 0.25f;
    // Spring and dampers per kilogram of chassis mass, so a preset keeps its
    // feel whatever the mass: 1/s² and 1/s.
    float suspension_stiffness = 30.0f;
    float suspension_compression = 4.0f;
    float suspension_relaxation = 2.5f;
    // Tyre grip: the sideways and forward impulse a wheel can take, as a
    // multiple of its suspension load.
    float friction_slip = 1.6f;
    // How much of the sideways tyre force rolls the body (0: none, 1: real);
    // small values keep the chassis from tipping over in turns.
    float roll_influence = 0.1f;
    bool steered = false;
    bool driven = false;
};

// A whole vehicle: chassis box, wheels, engine and brakes.
struct VehicleDesc {
    float mass = 1200.0f; // kg
    glm::vec3 half_extents { 0.85f, 0.5f, 2.1f }; // chassis box, m
    glm::vec3 centre_of_mass { 0.0f }; // offset in the chassis frame, m
    float linear_drag = 0.05f; // fraction of speed lost per second
    float angular_drag = 0.2f;
    std::vector<WheelDesc> wheels;
    float engine_force = 5000.0f; // N, shared among the driven wheels
    float brake_force = 9000.0f; // N, over all wheels
    float handbrake_force = 6000.0f; // N, over the wheels that are not steered
    float max_steer_angle = 0.6f; // rad, at standstill
    // Steering left at top speed, as a fraction of max_steer_angle: keeps fast
    // turns from spinning or tipping the vehicle.
    float steer_at_top_speed = 0.35f;
    float steer_speed = 2.5f; // rad/s the wheels turn towards the wanted angle
    float top_speed_kmh = 120.0f;
    float reverse_speed_kmh = 20.0f;
    int gears = 5; // for engine_rpm_fraction only
    std::uint64_t user_data = 0; // on the chassis body and its box collider
};

// The driver's controls. Out-of-range values are clamped.
struct VehicleInput {
    float throttle = 0.0f; // -1..1; below zero brakes, then reverses once nearly stopped
    float brake = 0.0f; // 0..1
    float steer = 0.0f; // -1..1, positive turns towards +x (right)
    bool handbrake = false;
};

// A heavy city bus (~10 t): long wheelbase, slow to speed up, wide turns.
VehicleDesc bus_preset();
// A nimble small car (~1.2 t).
VehicleDesc car_preset();

} // namespace engine::physics

// src/platform/physics/vehicle.cpp
#include "platform/physics/vehicle.h"

namespace engine::physics {
namespace {

// Four wheels at (±half_track, height, front_z or rear_z);
// front wheels steer, rear wheels drive.
void add_four_wheels(
    VehicleDesc& d, const WheelDesc& base, float half_track, float height, float front_z, float rear_z)
{
    for (const float z : { front_z, rear_z })
        for (const float x : { -half_track, half_track }) {
            WheelDesc w = base;
            w.connection = { x, height, z };
            w.steered = z == front_z;
            w.driven = z == rear_z;
            d.wheels.push_back(w);
        }
}

} // namespace

VehicleDesc bus_preset()
{
    VehicleDesc d;
    d.mass = 10000.0f;
    d.half_extents = { 1.25f, 1.4f, 5.5f };
    // Low and slightly forward (engine under the floor): a tall box with a
    // centred mass would lean hard in turns.
    d.centre_of_mass = { 0.0f, -1.1f, 0.3f };
    d.linear_drag = 0.05f;
    d.angular_drag = 0.3f;
    d.engine_force = 16000.0f; // ~1.5 m/s² from rest
    d.brake_force = 60000.0f; // ~0.6 g
    d.handbrake_force = 40000.0f;
    d.max_steer_angle = 0.55f; // ~9 m turning radius on the 5.6 m wheelbase
    d.steer_at_top_speed = 0.4f;
    d.steer_speed = 1.5f;
    d.top_speed_kmh = 80.0f;
    d.reverse_speed_kmh = 12.0f;
    d.gears = 4;
    WheelDesc w;
    w.radius = 0.5f;
    w.width = 0.35f;
    w.suspension_rest_length = 0.35f;
    w.suspension_stiffness = 25.0f;
    w.suspension_compression = 4.5f;
    w.suspension_relaxation = 3.0f;
    w.friction_slip = 1.4f;
    w.roll_influence = 0.05f;
    // The axles of the bus model (models/bus_city.glb), whose wheel nodes follow these wheels.
    add_four_wheels(d, w, 1.02f, -1.0f, 2.8f, -2.8f);
    return d;
}

VehicleDesc car_preset()
{
    VehicleDesc d;
    d.mass = 1200.0f;
    d.half_extents = { 0.85f, 0.5f, 2.1f };
    d.centre_of_mass = { 0.0f, -0.35f, 0.1f };
    d.linear_drag = 0.05f;
    d.angular_drag = 0.2f;
    d.engine_force = 5000.0f; // ~4 m/s² from rest
    d.brake_force = 9500.0f; // ~0.8 g
    d.handbrake_force = 6000.0f;
    d.max_steer_angle = 0.6f;
    d.steer_at_top_speed = 0.3f;
    d.steer_speed = 2.5f;
    d.top_speed_kmh = 120.0f;
    d.reverse_speed_kmh = 20.0f;
    d.gears = 5;
    WheelDesc w;
    w.radius = 0.34f;
    w.width = 0.22f;
    w.suspension_rest_length = 0.25f;
    w.suspension_stiffness = 30.0f;
    w.suspension_compression = 4.5f;
    w.suspension_relaxation = 2.8f;
    w.friction_slip = 1.8f;
    w.roll_influence = 0.08f;
    add_four_wheels(d, w, 0.78f, -0.2f, 1.35f, -1.3f);
    return d;
}

} // namespace engine::physics

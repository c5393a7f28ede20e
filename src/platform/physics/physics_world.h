// src/platform/physics/physics_world.h
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/json/result.h"
#include "platform/physics/physics_types.h"
#include "platform/physics/vehicle.h"

class btDiscreteDynamicsWorld;

namespace engine::physics {

// A rigid body: mass and motion. Its shape comes from the colliders attached
// to it; a body without colliders still falls but touches nothing.
struct BodyDesc {
    float mass = 1.0f; // kg, > 0
    float linear_drag = 0.0f; // fraction of velocity lost per second, 0..1
    float angular_drag = 0.05f;
    bool use_gravity = true;
    bool kinematic = false;
    glm::bvec3 freeze_rotation { false }; // per world axis
    glm::vec3 centre_of_mass { 0.0f }; // in the body frame
    Pose pose;
    std::uint64_t user_data = 0;
};

struct BoxShape {
    glm::vec3 half_extents { 0.5f };
};
struct SphereShape {
    float radius = 0.5f;
};
struct CapsuleShape {
    float radius = 0.5f;
    float height = 2.0f; // end to end, caps included
    int axis = 1; // 0 x, 1 y, 2 z
};
// Triangles for level geometry. Meant for static colliders; on a body it only
// meets convex shapes.
struct MeshShape {
    std::vector<glm::vec3> vertices;
    std::vector<std::uint32_t> indices; // three per triangle
};
// The convex hull of a set of points (a model's collision hull); on bodies too.
struct ConvexShape {
    std::vector<glm::vec3> points;
};
using Shape = std::variant<BoxShape, SphereShape, CapsuleShape, MeshShape, ConvexShape>;

struct ColliderDesc {
    Shape shape;
    bool is_trigger = false; // reports overlaps, pushes nothing
    BodyId body; // none: a static collider
    // Relative to the body frame, or the world pose of a static collider.
    Pose pose;
    std::uint64_t user_data = 0;
};

struct ContactEvent {
    enum class Kind { TriggerEnter, TriggerStay, TriggerExit, CollisionEnter, CollisionStay, CollisionExit };
    Kind kind = Kind::TriggerEnter;
    ColliderId a, b; // a < b
    std::uint64_t user_a = 0, user_b = 0;
    BodyId body_a, body_b; // none for static colliders
    glm::vec3 point { 0.0f }; // deepest contact point, world space
    float impulse = 0.0f; // N·s the solver applied this step; 0 for triggers
};

struct RayHit {
    glm::vec3 point { 0.0f };
    glm::vec3 normal { 0.0f };
    float distance = 0.0f; // m from the ray start
    ColliderId collider;
    BodyId body; // none for static colliders
    std::uint64_t user_data = 0; // the collider's
};

// The simulated world over Bullet: bodies, colliders, raycast vehicles and the
// contact events of each fixed step. Identical calls give identical results
// (no wall clock, no threads, ordered containers).
class PhysicsWorld {
public:
    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(PhysicsWorld&&) noexcept;
    PhysicsWorld& operator=(PhysicsWorld&&) noexcept;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // m/s², default (0, -9.81, 0).
    void set_gravity(glm::vec3 g);
    glm::vec3 gravity() const;

    // Runs one fixed step of dt seconds (the engine uses 0.02), then records
    // the contact events. dt <= 0 does nothing.
    void step(float dt);
    // The events of the steps since the last call, in a fixed order: per step,
    // by collider pair.
    std::vector<ContactEvent> take_events();
    // The same into `out` (its old contents dropped), keeping both buffers'
    // memory for the next steps.
    void take_events(std::vector<ContactEvent>& out);

    Result<BodyId> add_body(const BodyDesc& desc);
    // Removes the body and every collider attached to it; their contacts end
    // without exit events. A vehicle chassis goes with remove_vehicle.
    Result<void> remove_body(BodyId id);
    // On: the body stays where it is (velocities zeroed) and ignores forces;
    // off: it is simulated again.
    Result<void> set_kinematic(BodyId id, bool on);
    Result<void> set_use_gravity(BodyId id, bool on);
    // kg, > 0; a kinematic body keeps it for when it is released.
    Result<void> set_mass(BodyId id, float mass);
    // Fractions of velocity and spin lost per second, each kept within 0..1.
    Result<void> set_drag(BodyId id, float linear, float angular);
    // Teleports the body: no sweep, no velocity from the jump.
    Result<void> set_transform(BodyId id, const Pose& pose);
    // Moves a kinematic body over the next step so it pushes what it meets
    // (velocity derived from the move).
    Result<void> move_kinematic(BodyId id, const Pose& pose);
    Result<void> set_velocity(BodyId id, glm::vec3 v); // m/s; ignored while kinematic
    Result<void> set_angular_velocity(BodyId id, glm::vec3 w); // rad/s
    // Force in N over the next step, impulse in N·s at once; at the centre of
    // mass, or at a world point.
    Result<void> add_force(BodyId id, glm::vec3 force, std::optional<glm::vec3> at = std::nullopt);
    Result<void> add_impulse(BodyId id, glm::vec3 impulse, std::optional<glm::vec3> at = std::nullopt);
    std::optional<Pose> transform(BodyId id) const;
    std::optional<glm::vec3> velocity(BodyId id) const;
    std::optional<glm::vec3> angular_velocity(BodyId id) const;
    bool is_kinematic(BodyId id) const;

    Result<ColliderId> add_collider(const ColliderDesc& desc);
    // Disabling or removing ends the collider's contacts without exit events;
    // enabling again reports fresh enters.
    Result<void> set_collider_enabled(ColliderId id, bool on);
    Result<void> remove_collider(ColliderId id);
    // Moves a static collider (one without a body).
    Result<void> set_static_transform(ColliderId id, const Pose& pose);
    // The collider's world pose.
    std::optional<Pose> collider_transform(ColliderId id) const;

    // Closest hit between two world points; triggers are skipped unless asked.
    std::optional<RayHit> raycast(glm::vec3 from, glm::vec3 to, bool ignore_triggers = true) const;
    // The same among solid static colliders only (level geometry): no body,
    // no trigger.
    std::optional<RayHit> raycast_static(glm::vec3 from, glm::vec3 to) const;

    // The chassis is an ordinary body (with a box collider carrying
    // desc.user_data): it collides and enters triggers like any other.
    Result<VehicleId> add_vehicle(const VehicleDesc& desc);
    Result<void> remove_vehicle(VehicleId id);
    Result<void> set_input(VehicleId id, const VehicleInput& input);
    // Off: input is ignored and the vehicle coasts.
    Result<void> set_input_enabled(VehicleId id, bool on);
    // Signed speed along the chassis forward axis, km/h (negative reversing);
    // 0 for an unknown id.
    float speed_kmh(VehicleId id) const;
    // 0 (idle) .. 1 (red line) through a simulated gearbox, for engine sound.
    float engine_rpm_fraction(VehicleId id) const;
    std::optional<Pose> chassis_transform(VehicleId id) const;
    // Wheel i's centre, steering and spin included.
    std::optional<Pose> wheel_transform(VehicleId id, std::size_t wheel) const;
    // Places the chassis, stops it and clears its steering.
    Result<void> reset(VehicleId id, const Pose& pose);
    // Every wheel touched solid ground on the last step (a held vehicle
    // keeps what it had).
    bool all_wheels_on_ground(VehicleId id) const;
    BodyId vehicle_body(VehicleId id) const;
    ColliderId vehicle_collider(VehicleId id) const;

    // The underlying Bullet world, for benchmarks and debugging tools.
    btDiscreteDynamicsWorld& native();

private:
    std::optional<RayHit> cast(glm::vec3 from, glm::vec3 to, bool ignore_triggers, bool static_only) const;

    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace engine::physics

// src/platform/physics/physics_system.h
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/core/world.h"
#include "platform/physics/components.h"
#include "platform/physics/kit.h"
#include "platform/physics/physics_world.h"

namespace engine::automation {
class Protocol;
}

namespace engine::physics {

// Physics inside scenes: owns the PhysicsWorld, keeps the scene's bodies,
// colliders and vehicles in step with their objects, and delivers trigger
// and collision hooks. Each fixed step:
//   1. followers and vehicle controls advance; colliders changed since the
//      last step are (re)attached to their nearest body;
//   2. kinematic bodies and static colliders follow their objects' poses,
//      dynamic bodies and vehicles moved by a script are teleported;
//   3. the simulation steps;
//   4. dynamic bodies and vehicles write their objects' poses;
//   5. enter / stay / exit hooks go to the behaviours on each collider's
//      object and on its body's object when that is another object.
// A collider deactivated or destroyed (in a hook too) ends its contacts
// without an exit. Collision stays are not delivered (no such hook).
class PhysicsSystem final : public System {
public:
    // Joins the world's frame loop. The system must outlive the world's frames.
    explicit PhysicsSystem(World& world);
    ~PhysicsSystem() override;
    PhysicsSystem(const PhysicsSystem&) = delete;
    PhysicsSystem& operator=(const PhysicsSystem&) = delete;

    // The system running a world's physics; nullptr if none.
    static PhysicsSystem* of(const World* world);
    // The live system with this serial; nullptr once it is gone.
    static PhysicsSystem* find(std::uint64_t serial);
    std::uint64_t serial() const { return m_serial; }

    PhysicsWorld& physics() { return m_physics; }
    const PhysicsWorld& physics() const { return m_physics; }
    World& world() { return m_world; }

    void physics_step(World& world, float dt) override;

    // Attaches pending colliders now (before a raycast outside the step).
    void flush();
    // The collider component a ray hit, or nullptr.
    std::optional<RayHit> raycast(Vec3 from, Vec3 to, bool ignore_triggers = true);
    Component* collider_of(std::uint64_t user_data) const;

    // The first active player car, kit input; nullptr if none.
    CarController* player_car() const;
    MobileInput* mobile_input() const;

    // ---- called by the components ----
    void add_body(RigidBody& b);
    void remove_body(RigidBody& b);
    void add_collider(Collider& c);
    void remove_collider(Collider& c);
    void add_vehicle(VehicleController& v);
    void remove_vehicle(VehicleController& v);
    void add_follower(WaypointFollower& f);
    void remove_follower(WaypointFollower& f);
    void add_input(MobileInput& m);
    void remove_input(MobileInput& m);

private:
    // What a collider's user data stands for: the collider component (or a
    // vehicle controller for its chassis box) and the body it belongs to.
    // Entries go when the collider or body becomes inactive, before it can
    // be destroyed, so plain pointers stay valid while listed.
    struct ColliderEntry {
        Component* collider = nullptr;
        Component* body = nullptr;
    };

    void mark_under(const Object& root);
    void attach(Collider& c);
    void detach(Collider& c);
    void sync_in();
    void sync_out();
    void deliver(const std::vector<ContactEvent>& events);
    std::uint64_t next_key() { return ++m_last_key; }

    World& m_world;
    std::uint64_t m_serial;
    PhysicsWorld m_physics;
    std::uint64_t m_last_key = 0;
    // Active components in the order they became active, so every pass is
    // deterministic. Each leaves its list when it becomes inactive (always
    // before it is destroyed), so plain pointers stay valid while listed.
    std::vector<RigidBody*> m_bodies;
    std::vector<Collider*> m_colliders;
    std::vector<Ref<Collider>> m_pending; // to (re)attach before the next step
    std::vector<VehicleController*> m_vehicles;
    std::vector<WaypointFollower*> m_followers;
    std::vector<MobileInput*> m_inputs;
    std::unordered_map<std::uint64_t, ColliderEntry> m_by_key; // collider user data
};

// Registers RigidBody, the colliders and the vehicle kit.
void register_classes(Registry& r);

// The physics automation ops: drive and kit (docs/automation.md).
void add_automation_ops(automation::Protocol& protocol, World& world);

} // namespace engine::physics

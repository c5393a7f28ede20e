// src/platform/physics/physics_system.h
#pragma once

#include <cstdint>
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
//   4. vehicles apply their recovery rules (kit.h); dynamic bodies and
//      vehicles write their objects' poses;
//   5. enter / stay / exit hooks go to the behaviours on each collider's
//      object and on its body's object when that is another object, in
//      component order, enabled or not (a disabled one can enable itself
//      on contact).
// A collider deactivated or destroyed (in a hook too) ends its contacts
// without an exit.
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
    void components_changed(World& world, Object& object) override;

    // Attaches pending colliders now (before a raycast outside the step).
    void flush();
    // The collider component a ray hit, or nullptr.
    std::optional<RayHit> raycast(Vec3 from, Vec3 to, bool ignore_triggers = true);
    // The same among solid static colliders only (level geometry).
    std::optional<RayHit> raycast_static(Vec3 from, Vec3 to);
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
    // The behaviours on one object that may implement contact hooks, in
    // component order, and the union of the hooks they implement. Rebuilt
    // when the object's components change; a bit leaves the mask once every
    // listed behaviour proved it has no such hook, so a contact nobody
    // listens to costs a mask test.
    struct Receivers {
        std::vector<HandleId> behaviours; // weak: a destroyed one resolves to nothing
        unsigned mask = 0;
        bool built = false;
    };
    // What a collider's user data stands for: the collider component (or a
    // vehicle controller for its chassis box), the body it belongs to, and
    // who hears its contacts there. Entries go when the collider or body
    // becomes inactive, before it can be destroyed, so plain pointers stay
    // valid while listed. User data is the entry's index and generation, so
    // an event finds its entry without a search.
    struct ColliderEntry {
        Component* collider = nullptr; // nullptr: the slot is free
        Component* body = nullptr;
        Object* object = nullptr; // the collider's
        Object* body_object = nullptr; // the body's, when that is another object
        std::uint32_t generation = 0;
        Receivers own; // on the collider's object
        Receivers at_body; // on the body's object
    };

    void mark_under(const Object& root);
    void attach(Collider& c);
    void detach(Collider& c);
    void sync_in();
    void sync_out(float dt);
    void add_own_body(RigidBody& b);
    void bind_chassis(RigidBody& b, VehicleController& v);
    void unbind_chassis(RigidBody& b, VehicleController* v);
    static Component* reported_body(Component* body);
    void deliver(const std::vector<ContactEvent>& events);
    void deliver_side(std::uint64_t self, std::uint64_t other, World::ContactHook hook, Vec3 point);
    bool call(Receivers& r, World::ContactHook hook, const Contact& contact);
    ColliderEntry* entry(std::uint64_t key);
    const ColliderEntry* entry(std::uint64_t key) const;
    std::uint64_t add_entry(Component& collider, Component* body);
    void remove_entry(std::uint64_t key);

    World& m_world;
    std::uint64_t m_serial;
    PhysicsWorld m_physics;
    // Active components in the order they became active, so every pass is
    // deterministic. Each leaves its list when it becomes inactive (always
    // before it is destroyed), so plain pointers stay valid while listed.
    std::vector<RigidBody*> m_bodies;
    std::vector<Collider*> m_colliders;
    std::vector<Ref<Collider>> m_pending; // to (re)attach before the next step
    std::vector<VehicleController*> m_vehicles;
    std::vector<WaypointFollower*> m_followers;
    std::vector<MobileInput*> m_inputs;
    std::vector<ColliderEntry> m_entries = std::vector<ColliderEntry>(1); // by user data; 0 stays empty
    std::vector<std::uint32_t> m_free_entries;
    std::vector<ContactEvent> m_events; // the last step's, kept for its capacity
    std::vector<HandleId> m_calling; // the receivers a delivery is calling
};

// Registers RigidBody, the colliders and the vehicle kit (with its chase camera).
void register_classes(Registry& r);

// The physics automation ops: drive and kit (docs/automation.md).
void add_automation_ops(automation::Protocol& protocol, World& world);

} // namespace engine::physics

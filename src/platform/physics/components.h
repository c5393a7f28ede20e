// src/platform/physics/components.h
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/reflection.h"
#include "platform/physics/physics_world.h"

namespace engine::physics {

class PhysicsSystem;

// Runtime state a component must not share with its copies: templates are
// copied by copy-construction, and the copy starts with a default value.
template <class T> struct Fresh {
    T value {};
    Fresh() = default;
    Fresh(const Fresh&) { }
    Fresh& operator=(const Fresh&) = delete;
};

// A simulated body for its object. Shape comes from the colliders on the
// object and its children (the nearest body up the tree owns a collider).
// Settings are read when the body is created, each time it becomes active;
// set through the class (scripts, automation) mass, drag, angularDrag,
// isKinematic, useGravity and velocity also apply at once.
// On the object of a vehicle controller it is that vehicle's chassis, not a
// body of its own (none while the vehicle is inactive): isKinematic holds the
// vehicle where it is and releases it from there, useGravity and velocity act
// on the chassis, and the vehicle's tuning gives mass, drag and shape when it
// is bound (the content's values here are not read); a mass or drag set
// later applies to the chassis. Contacts with the vehicle report it as their
// rigid body.
class RigidBody final : public Component {
public:
    float mass = 1.0f; // kg, > 0
    float drag = 0.0f; // fraction of velocity lost per second, 0..1
    float angularDrag = 0.05f; // the same for spin
    bool freezeRotation = false; // all three axes
    bool freezeRotationX = false, freezeRotationY = false, freezeRotationZ = false; // per world axis

    static void reflect(ClassBuilder<RigidBody>& c);

    float get_mass() const { return mass; }
    void set_mass(float kg);
    float get_drag() const { return drag; }
    void set_drag(float d);
    float get_angular_drag() const { return angularDrag; }
    void set_angular_drag(float d);

    bool is_kinematic() const { return m_kinematic; }
    // On: stops where it is and ignores forces; off: simulated again.
    void set_kinematic(bool on);
    bool use_gravity() const { return m_use_gravity; }
    void set_use_gravity(bool on);
    // m/s, world space. Before the body exists: the velocity it starts with.
    Vec3 velocity() const;
    void set_velocity(Vec3 v);
    // N over the next step, at the centre of mass.
    void add_force(Vec3 force);
    // N·s at once.
    void add_impulse(Vec3 impulse);

    // None while inactive (and on a vehicle's object until the vehicle is).
    BodyId body_id() const { return m_body.value; }
    // Stands for a vehicle's chassis.
    bool is_chassis() const { return m_chassis.value; }

protected:
    void on_enable() override;
    void on_disable() override;

private:
    friend class PhysicsSystem;
    void apply_drag();

    bool m_kinematic = false;
    bool m_use_gravity = true;
    Vec3 m_velocity { 0.0f };
    Fresh<BodyId> m_body;
    Fresh<std::uint64_t> m_system; // the serial of the system holding the body
    Fresh<Pose> m_synced; // the object's pose as last written or read (see tracked())
    Fresh<bool> m_chassis;
};

// An object's local position, rotation and scale, as a collider saw them.
struct LocalValues {
    Vec3 position;
    Quat rotation;
    Vec3 scale;
};

// Base of every collider. Attached to the nearest body on its object or a
// parent (part of that body's compound shape), static without one.
class Collider : public Component {
public:
    bool isTrigger = false; // reports overlaps, pushes nothing
    Vec3 center { 0.0f }; // m, in the object's frame

    static void reflect(ClassBuilder<Collider>& c);

    // The shape in the object's frame with the object's world scale applied.
    virtual Shape shape(Vec3 scale) const = 0;

    ColliderId collider_id() const { return m_id.value; }
    // The component whose body this collider belongs to (a RigidBody or a
    // vehicle controller); empty for a static collider.
    Component* attached_body() const { return m_owner.value.get(); }

protected:
    Collider() = default;
    Collider(const Collider&) = default;
    void on_enable() override;
    void on_disable() override;

private:
    friend class PhysicsSystem;
    Fresh<ColliderId> m_id;
    Fresh<std::uint64_t> m_key; // its user data in the physics world
    Fresh<std::uint64_t> m_system;
    Fresh<Ref<Component>> m_owner;
    Fresh<Pose> m_synced; // static colliders: their pose when last placed (see tracked_static())
    // Static colliders: the local values of the object and each parent, and
    // the centre, when last placed; while they are unchanged the collider has
    // not moved, which a step checks without building world poses.
    Fresh<std::vector<LocalValues>> m_chain;
    Fresh<Vec3> m_chain_center;
};

// A box of `size` (m, full edge lengths, each > 0).
class BoxCollider final : public Collider {
public:
    Vec3 size { 1.0f };
    static void reflect(ClassBuilder<BoxCollider>& c);
    Shape shape(Vec3 scale) const override;
};

class SphereCollider final : public Collider {
public:
    float radius = 0.5f; // m, > 0; the largest scale axis applies
    static void reflect(ClassBuilder<SphereCollider>& c);
    Shape shape(Vec3 scale) const override;
};

class CapsuleCollider final : public Collider {
public:
    float radius = 0.5f; // m, > 0
    float height = 2.0f; // m end to end, caps included, >= 0
    int direction = 1; // axis: 0 x, 1 y, 2 z
    static void reflect(ClassBuilder<CapsuleCollider>& c);
    Shape shape(Vec3 scale) const override;
};

// Level geometry (roads, kerbs): triangles given in content, or, with no
// vertices, a flat quad of `size` (x by z) through the object's origin.
// Meant to be static; on a body it only meets convex shapes. With `convex`
// it is the convex hull of its vertices (a model's collision hull), solid
// everywhere and fit for bodies too; triangles are then not needed.
class MeshCollider final : public Collider {
public:
    Vec2 size { 10.0f, 10.0f }; // m, each > 0
    List<Vec3> vertices; // m, object frame
    List<int> triangles; // three vertex indices each
    bool convex = false;
    static void reflect(ClassBuilder<MeshCollider>& c);
    Shape shape(Vec3 scale) const override;
};

} // namespace engine::physics

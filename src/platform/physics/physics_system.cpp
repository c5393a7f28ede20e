// src/platform/physics/physics_system.cpp
#include "platform/physics/physics_system.h"

#include <algorithm>

#include "platform/core/log.h"

namespace engine::physics {
namespace {

auto logger()
{
    return log::get("physics");
}

// Every system alive in the process (one per world; tests make several).
std::vector<PhysicsSystem*>& live_systems()
{
    static std::vector<PhysicsSystem*> systems; // main thread only
    return systems;
}
std::uint64_t g_last_serial = 0;

Pose pose_of(const Object& o)
{
    return { o.transform().position(), o.transform().rotation() };
}

bool same(const Pose& a, const Pose& b)
{
    return a.position == b.position && a.rotation == b.rotation;
}

Vec3 world_scale(const Transform& t)
{
    const Mat4 m = t.world_matrix();
    return { glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2])) };
}

// Writes a simulated pose to an object; the pose read back is what the next
// step compares against to notice scripts moving it.
Pose write_pose(Object& o, const Pose& p)
{
    o.transform().set_position(p.position);
    o.transform().set_rotation(p.rotation);
    return pose_of(o);
}

template <class T> void erase_ref(std::vector<Ref<T>>& v, const T& item)
{
    std::erase_if(v, [&](const Ref<T>& r) { return r.get() == &item || !r; });
}
template <class T> void erase_ptr(std::vector<T*>& v, const T* item)
{
    std::erase(v, item);
}

// The nearest active body up the tree from an object: a RigidBody or a
// vehicle's chassis.
struct Owner {
    Component* component = nullptr;
    BodyId body;
};

Owner owner_of(const Object& from, const PhysicsWorld& physics)
{
    for (const Object* o = &from; o; o = o->parent()) {
        for (const auto& c : o->components()) {
            if (c->is_destroyed() || !c->is_active_and_enabled())
                continue;
            if (auto* rb = dynamic_cast<RigidBody*>(c.get()); rb && rb->body_id())
                return { rb, rb->body_id() };
            if (auto* v = dynamic_cast<VehicleController*>(c.get()); v && v->vehicle_id())
                return { v, physics.vehicle_body(v->vehicle_id()) };
        }
    }
    return {};
}

} // namespace

PhysicsSystem::PhysicsSystem(World& world)
    : m_world(world)
    , m_serial(++g_last_serial)
{
    live_systems().push_back(this);
    world.add_system(*this);
}

PhysicsSystem::~PhysicsSystem()
{
    std::erase(live_systems(), this);
}

PhysicsSystem* PhysicsSystem::of(const World* world)
{
    if (!world)
        return nullptr;
    auto& all = live_systems();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (&(*it)->m_world == world)
            return *it;
    return nullptr;
}

PhysicsSystem* PhysicsSystem::find(std::uint64_t serial)
{
    if (serial == 0)
        return nullptr;
    for (PhysicsSystem* s : live_systems())
        if (s->m_serial == serial)
            return s;
    return nullptr;
}

// ---- the step ----------------------------------------------------------------

void PhysicsSystem::physics_step(World&, float dt)
{
    for (std::size_t i = 0; i < m_followers.size(); ++i)
        if (WaypointFollower* f = m_followers[i])
            f->advance(dt);
    for (std::size_t i = 0; i < m_vehicles.size(); ++i)
        if (VehicleController* v = m_vehicles[i]; v->vehicle_id()) {
            VehicleInput in;
            m_world.guard(v, "vehicle control", [&] { in = v->control(dt); });
            (void)m_physics.set_input(v->vehicle_id(), in);
        }
    flush();
    sync_in();
    m_physics.step(dt);
    sync_out();
    deliver(m_physics.take_events());
}

void PhysicsSystem::sync_in()
{
    for (std::size_t i = 0; i < m_bodies.size(); ++i) {
        RigidBody* rb = m_bodies[i];
        if (!rb || !rb->body_id())
            continue;
        const Pose p = pose_of(rb->object());
        if (same(p, rb->m_synced.value))
            continue;
        if (rb->is_kinematic())
            (void)m_physics.move_kinematic(rb->body_id(), p);
        else
            (void)m_physics.set_transform(rb->body_id(), p);
        rb->m_synced.value = p;
    }
    for (std::size_t i = 0; i < m_vehicles.size(); ++i) {
        VehicleController* v = m_vehicles[i];
        if (!v || !v->vehicle_id())
            continue;
        const Pose p = pose_of(v->object());
        if (!same(p, v->m_synced.value)) {
            (void)m_physics.reset(v->vehicle_id(), p);
            v->m_synced.value = p;
        }
    }
    for (std::size_t i = 0; i < m_colliders.size(); ++i) {
        Collider* c = m_colliders[i];
        if (!c || !c->collider_id() || c->attached_body())
            continue;
        const Transform& t = c->object().transform();
        const Quat q = t.rotation();
        const Vec3 offset = c->center == Vec3(0.0f) ? Vec3(0.0f) : q * (c->center * world_scale(t));
        const Pose p { t.position() + offset, q };
        if (!same(p, c->m_synced.value)) {
            (void)m_physics.set_static_transform(c->collider_id(), p);
            c->m_synced.value = p;
        }
    }
}

void PhysicsSystem::sync_out()
{
    for (std::size_t i = 0; i < m_bodies.size(); ++i) {
        RigidBody* rb = m_bodies[i];
        if (!rb || !rb->body_id() || rb->is_kinematic())
            continue;
        if (auto p = m_physics.transform(rb->body_id()))
            rb->m_synced.value = write_pose(rb->object(), *p);
    }
    for (std::size_t i = 0; i < m_vehicles.size(); ++i) {
        VehicleController* v = m_vehicles[i];
        if (!v || !v->vehicle_id())
            continue;
        if (auto p = m_physics.chassis_transform(v->vehicle_id()))
            write_pose(v->object(), *p);
        for (std::size_t w = 0; w < v->wheels.size(); ++w)
            if (Object* wheel = v->wheels.std::vector<Ref<Object>>::operator[](w).get())
                if (auto p = m_physics.wheel_transform(v->vehicle_id(), w))
                    write_pose(*wheel, *p);
        // Read after the wheels: they may be children of the car.
        v->m_synced.value = pose_of(v->object());
    }
}

void PhysicsSystem::deliver(const std::vector<ContactEvent>& events)
{
    using Hook = World::ContactHook;
    for (const ContactEvent& e : events) {
        Hook hook;
        switch (e.kind) {
        case ContactEvent::Kind::TriggerEnter:
            hook = Hook::TriggerEnter;
            break;
        case ContactEvent::Kind::TriggerStay:
            hook = Hook::TriggerStay;
            break;
        case ContactEvent::Kind::TriggerExit:
            hook = Hook::TriggerExit;
            break;
        case ContactEvent::Kind::CollisionEnter:
            hook = Hook::CollisionEnter;
            break;
        case ContactEvent::Kind::CollisionExit:
            hook = Hook::CollisionExit;
            break;
        default:
            continue; // no hook for a collision that lasts
        }
        // A hook may deactivate or destroy either side: look both up again
        // before each delivery.
        const auto side = [&](std::uint64_t key) -> const ColliderEntry* {
            auto it = m_by_key.find(key);
            return it != m_by_key.end() ? &it->second : nullptr;
        };
        const auto to_side = [&](std::uint64_t self, std::uint64_t other) {
            const ColliderEntry* me = side(self);
            const ColliderEntry* them = side(other);
            if (!me || !them)
                return;
            const Contact contact { Ref<Component>(them->collider), Ref<Object>(them->collider->object()),
                Ref<Component>(them->body), e.point };
            Component* body = me->body;
            Object& own = me->collider->object();
            m_world.deliver_contact(own, hook, contact);
            // Only if both sides are still listed (the hook may have ended it).
            if (body && &body->object() != &own && side(self) && side(other))
                m_world.deliver_contact(body->object(), hook, contact);
        };
        to_side(e.user_a, e.user_b);
        to_side(e.user_b, e.user_a);
    }
}

// ---- colliders and bodies --------------------------------------------------------

void PhysicsSystem::mark_under(const Object& root)
{
    for (std::size_t i = 0; i < m_colliders.size(); ++i)
        if (Collider* c = m_colliders[i]; c && (&c->object() == &root || c->object().is_descendant_of(root)))
            m_pending.emplace_back(*c);
}

void PhysicsSystem::flush()
{
    if (m_pending.empty())
        return;
    std::vector<Ref<Collider>> batch;
    batch.swap(m_pending);
    for (std::size_t i = 0; i < batch.size(); ++i) {
        Collider* c = batch[i].get();
        if (!c || c->m_system.value != m_serial)
            continue; // gone, or inactive again
        if (std::find(batch.begin(), batch.begin() + static_cast<std::ptrdiff_t>(i), batch[i])
            != batch.begin() + static_cast<std::ptrdiff_t>(i))
            continue; // marked twice
        detach(*c);
        attach(*c);
    }
}

void PhysicsSystem::attach(Collider& c)
{
    const Owner owner = owner_of(c.object(), m_physics);
    const Transform& t = c.object().transform();
    const Vec3 scale = world_scale(t);
    const Vec3 centre = t.position() + t.rotation() * (c.center * scale);
    ColliderDesc d;
    d.shape = c.shape(scale);
    d.is_trigger = c.isTrigger;
    d.body = owner.body;
    if (owner.component) {
        const Pose b = pose_of(owner.component->object());
        const Quat inv = glm::inverse(b.rotation);
        d.pose = { inv * (centre - b.position), inv * t.rotation() };
    } else {
        d.pose = { centre, t.rotation() };
    }
    d.user_data = next_key();
    auto id = m_physics.add_collider(d);
    if (!id) {
        logger()->error(
            "{} on {}: {}; it does not collide", c.class_name(), c.object().path(), id.error().message);
        return;
    }
    c.m_id.value = *id;
    c.m_key.value = d.user_data;
    c.m_owner.value = owner.component;
    c.m_synced.value = owner.component ? Pose {} : d.pose;
    m_by_key[d.user_data] = ColliderEntry { &c, owner.component };
}

void PhysicsSystem::detach(Collider& c)
{
    if (c.m_id.value)
        (void)m_physics.remove_collider(c.m_id.value); // already gone with its body: unknown id, ignored
    m_by_key.erase(c.m_key.value);
    c.m_id.value = {};
    c.m_key.value = 0;
    c.m_owner.value.reset();
}

void PhysicsSystem::add_collider(Collider& c)
{
    c.m_system.value = m_serial;
    m_colliders.push_back(&c);
    m_pending.emplace_back(c);
}

void PhysicsSystem::remove_collider(Collider& c)
{
    detach(c);
    erase_ptr(m_colliders, &c);
    erase_ref(m_pending, c);
}

void PhysicsSystem::add_body(RigidBody& b)
{
    BodyDesc d;
    d.mass = b.mass;
    d.linear_drag = std::min(b.drag, 1.0f);
    d.angular_drag = std::min(b.angularDrag, 1.0f);
    d.use_gravity = b.use_gravity();
    d.kinematic = b.is_kinematic();
    d.freeze_rotation = glm::bvec3(b.freezeRotation || b.freezeRotationX,
        b.freezeRotation || b.freezeRotationY, b.freezeRotation || b.freezeRotationZ);
    d.pose = pose_of(b.object());
    auto id = m_physics.add_body(d);
    if (!id) {
        logger()->error("RigidBody on {}: {}; it is not simulated", b.object().path(), id.error().message);
        return;
    }
    b.m_body.value = *id;
    b.m_system.value = m_serial;
    b.m_synced.value = d.pose;
    if (!b.is_kinematic() && b.m_velocity != Vec3(0.0f))
        (void)m_physics.set_velocity(*id, b.m_velocity);
    m_bodies.push_back(&b);
    mark_under(b.object());
}

void PhysicsSystem::remove_body(RigidBody& b)
{
    // Its colliders go with the body; they re-attach to the next body up, or
    // turn static, before the next step (if still active by then).
    for (std::size_t i = 0; i < m_colliders.size(); ++i)
        if (Collider* c = m_colliders[i]; c && c->attached_body() == &b) {
            detach(*c);
            m_pending.emplace_back(*c);
        }
    if (b.body_id())
        b.m_velocity = m_physics.velocity(b.body_id()).value_or(Vec3(0.0f));
    (void)m_physics.remove_body(b.body_id());
    erase_ptr(m_bodies, &b);
}

void PhysicsSystem::add_vehicle(VehicleController& v)
{
    VehicleDesc d = v.desc();
    d.user_data = next_key();
    auto id = m_physics.add_vehicle(d);
    if (!id) {
        logger()->error(
            "{} on {}: {}; it does not drive", v.class_name(), v.object().path(), id.error().message);
        return;
    }
    const Pose p = pose_of(v.object());
    (void)m_physics.reset(*id, p);
    v.m_vehicle.value = *id;
    v.m_key.value = d.user_data;
    v.m_system.value = m_serial;
    v.m_synced.value = p;
    m_by_key[d.user_data] = ColliderEntry { &v, &v };
    m_vehicles.push_back(&v);
    mark_under(v.object());
}

void PhysicsSystem::remove_vehicle(VehicleController& v)
{
    for (std::size_t i = 0; i < m_colliders.size(); ++i)
        if (Collider* c = m_colliders[i]; c && c->attached_body() == &v) {
            detach(*c);
            m_pending.emplace_back(*c);
        }
    m_by_key.erase(v.m_key.value);
    (void)m_physics.remove_vehicle(v.vehicle_id());
    erase_ptr(m_vehicles, &v);
}

void PhysicsSystem::add_follower(WaypointFollower& f)
{
    m_followers.push_back(&f);
}
void PhysicsSystem::remove_follower(WaypointFollower& f)
{
    erase_ptr(m_followers, &f);
}
void PhysicsSystem::add_input(MobileInput& m)
{
    m_inputs.push_back(&m);
}
void PhysicsSystem::remove_input(MobileInput& m)
{
    erase_ptr(m_inputs, &m);
}

// ---- queries -------------------------------------------------------------------

std::optional<RayHit> PhysicsSystem::raycast(Vec3 from, Vec3 to, bool ignore_triggers)
{
    flush();
    return m_physics.raycast(from, to, ignore_triggers);
}

Component* PhysicsSystem::collider_of(std::uint64_t user_data) const
{
    auto it = m_by_key.find(user_data);
    return it == m_by_key.end() ? nullptr : it->second.collider;
}

CarController* PhysicsSystem::player_car() const
{
    for (VehicleController* v : m_vehicles)
        if (auto* car = dynamic_cast<CarController*>(v))
            return car;
    return nullptr;
}

MobileInput* PhysicsSystem::mobile_input() const
{
    return m_inputs.empty() ? nullptr : m_inputs.front();
}

} // namespace engine::physics

namespace engine::physics {

void register_classes(Registry& r)
{
    r.add<RigidBody>("RigidBody");
    r.add<Collider>("Collider");
    r.add<BoxCollider, Collider>("BoxCollider");
    r.add<SphereCollider, Collider>("SphereCollider");
    r.add<CapsuleCollider, Collider>("CapsuleCollider");
    r.add<MeshCollider, Collider>("MeshCollider");
    r.add<VehicleController>("VehicleController");
    r.add<CarController, VehicleController>("CarController");
    r.add<AiCarController, VehicleController>("AiCarController");
    r.add<WaypointFollower>("WaypointFollower");
    r.add<MobileInput>("MobileInput");
}

} // namespace engine::physics

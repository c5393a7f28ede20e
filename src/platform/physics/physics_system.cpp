// src/platform/physics/physics_system.cpp
#include "platform/physics/physics_system.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/physics/chase_camera.h"
#include "platform/physics/road_node.h"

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

// What a step compares to notice a script moving an object: a root's own
// values (its world pose follows from them alone, and reading them needs no
// normalising), or the world pose under a parent.
Pose tracked(const Object& o)
{
    if (o.parent())
        return pose_of(o);
    return { o.transform().local_position, o.transform().local_rotation };
}

// Where a static collider sits: its object's pose moved by its centre.
Pose static_pose(const Collider& c)
{
    const Transform& t = c.object().transform();
    const Quat q = t.rotation();
    const Vec3 offset = c.center == Vec3(0.0f) ? Vec3(0.0f) : q * (c.center * world_scale(t));
    return { t.position() + offset, q };
}

// The same for change detection: a root's own values while the collider has
// no centre offset (the only case its pose follows from them alone).
Pose tracked_static(const Collider& c)
{
    return c.center == Vec3(0.0f) ? tracked(c.object()) : static_pose(c);
}

// The local values up the tree of a static collider's object, as placed.
void remember_chain(Collider& c, std::vector<LocalValues>& chain, Vec3& center)
{
    chain.clear();
    for (const Object* o = &c.object(); o; o = o->parent()) {
        const Transform& t = o->transform();
        chain.push_back({ t.local_position, t.local_rotation, t.local_scale });
    }
    center = c.center;
}

// No local value up the tree and not the centre changed since placing: the
// world pose, which follows from them alone, is the same.
bool chain_unchanged(const Collider& c, const std::vector<LocalValues>& chain, Vec3 center)
{
    if (chain.empty() || c.center != center)
        return false;
    std::size_t i = 0;
    for (const Object* o = &c.object(); o; o = o->parent(), ++i) {
        if (i >= chain.size())
            return false;
        const Transform& t = o->transform();
        const LocalValues& l = chain[i];
        if (t.local_position != l.position || t.local_rotation != l.rotation || t.local_scale != l.scale)
            return false;
    }
    return i == chain.size();
}

// Writes a simulated pose to an object; what it reads back is what the next
// step compares against.
Pose write_pose(Object& o, const Pose& p)
{
    o.transform().set_position(p.position);
    o.transform().set_rotation(p.rotation);
    return tracked(o);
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
            // A RigidBody standing for a chassis: its vehicle, next on the object, owns.
            if (auto* rb = dynamic_cast<RigidBody*>(c.get()); rb && rb->body_id() && !rb->is_chassis())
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
    sync_out(dt);
    m_physics.take_events(m_events);
    deliver(m_events);
}

void PhysicsSystem::sync_in()
{
    for (std::size_t i = 0; i < m_bodies.size(); ++i) {
        RigidBody* rb = m_bodies[i];
        if (!rb || !rb->body_id())
            continue;
        const Pose seen = tracked(rb->object());
        if (same(seen, rb->m_synced.value))
            continue;
        const Pose p = pose_of(rb->object());
        if (rb->is_kinematic())
            (void)m_physics.move_kinematic(rb->body_id(), p);
        else
            (void)m_physics.set_transform(rb->body_id(), p);
        rb->m_synced.value = seen;
    }
    for (std::size_t i = 0; i < m_vehicles.size(); ++i) {
        VehicleController* v = m_vehicles[i];
        if (!v || !v->vehicle_id())
            continue;
        const Pose seen = tracked(v->object());
        if (!same(seen, v->m_synced.value)) {
            const Pose placed = pose_of(v->object());
            (void)m_physics.reset(v->vehicle_id(), placed);
            v->m_synced.value = seen;
            v->m_safe.value = placed;
        }
    }
    for (std::size_t i = 0; i < m_colliders.size(); ++i) {
        Collider* c = m_colliders[i];
        // The owner outlives the attachment, so a set handle is a body:
        // no need to resolve it.
        if (!c || !c->collider_id() || c->m_owner.value.id() != HandleId {})
            continue;
        if (chain_unchanged(*c, c->m_chain.value, c->m_chain_center.value))
            continue;
        if (const Pose seen = tracked_static(*c); !same(seen, c->m_synced.value)) {
            (void)m_physics.set_static_transform(c->collider_id(), static_pose(*c));
            c->m_synced.value = seen;
        }
        remember_chain(*c, c->m_chain.value, c->m_chain_center.value);
    }
}

void PhysicsSystem::sync_out(float dt)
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
        (void)v->recover(m_physics, dt);
        if (auto p = m_physics.chassis_transform(v->vehicle_id()))
            write_pose(v->object(), *p);
        for (std::size_t w = 0; w < v->wheels.size(); ++w)
            if (Object* wheel = v->wheels.std::vector<Ref<Object>>::operator[](w).get())
                if (auto p = m_physics.wheel_transform(v->vehicle_id(), w))
                    write_pose(*wheel, *p);
        // Read after the wheels: they may be children of the car.
        v->m_synced.value = tracked(v->object());
    }
}

namespace {

World::ContactHook hook_of(ContactEvent::Kind kind)
{
    using Hook = World::ContactHook;
    switch (kind) {
    case ContactEvent::Kind::TriggerEnter:
        return Hook::TriggerEnter;
    case ContactEvent::Kind::TriggerStay:
        return Hook::TriggerStay;
    case ContactEvent::Kind::TriggerExit:
        return Hook::TriggerExit;
    case ContactEvent::Kind::CollisionEnter:
        return Hook::CollisionEnter;
    case ContactEvent::Kind::CollisionStay:
        return Hook::CollisionStay;
    case ContactEvent::Kind::CollisionExit:
        break;
    }
    return Hook::CollisionExit;
}

unsigned bit(World::ContactHook hook)
{
    return 1u << static_cast<unsigned>(hook);
}

// Receivers hold only behaviours, so a live id is the behaviour it was.
Behaviour* behaviour_at(HandleId id)
{
    return static_cast<Behaviour*>(handles::resolve(id));
}

// Lists the behaviours of an object for contact delivery.
template <class Receivers> void build(Receivers& r, const Object& o)
{
    r.behaviours.clear();
    r.mask = 0;
    for (const auto& c : o.components())
        if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && !b->is_destroyed()) {
            r.behaviours.push_back(b->handle_id());
            for (unsigned h = 0; h < 6; ++h)
                if (b->implements(static_cast<World::ContactHook>(h)))
                    r.mask |= 1u << h;
        }
    r.built = true;
}

} // namespace

void PhysicsSystem::deliver(const std::vector<ContactEvent>& events)
{
    for (const ContactEvent& e : events) {
        const World::ContactHook hook = hook_of(e.kind);
        deliver_side(e.user_a, e.user_b, hook, e.point);
        deliver_side(e.user_b, e.user_a, hook, e.point);
    }
}

void PhysicsSystem::deliver_side(std::uint64_t self, std::uint64_t other, World::ContactHook hook, Vec3 point)
{
    // A hook may deactivate or destroy either side: look both up again
    // before each delivery.
    ColliderEntry* me = entry(self);
    const ColliderEntry* them = entry(other);
    if (!me || !them)
        return;
    if (!me->own.built)
        build(me->own, *me->object);
    Object* body = me->body_object;
    if (body && !me->at_body.built)
        build(me->at_body, *body);
    if (!((me->own.mask | (body ? me->at_body.mask : 0u)) & bit(hook)))
        return; // nobody here implements it
    const Contact contact { Ref<Component>(them->collider), Ref<Object>(them->object),
        Ref<Component>(reported_body(them->body)), point };
    if (me->own.mask & bit(hook) && !call(me->own, hook, contact))
        if (ColliderEntry* again = entry(self))
            again->own.built = false; // a hook proved unused: recount the mask
    // Only if both sides are still listed (the hook may have ended it).
    me = entry(self);
    if (!body || !me || !entry(other))
        return;
    if (!me->at_body.built) // a hook changed the body's components
        build(me->at_body, *body);
    if (!(me->at_body.mask & bit(hook)))
        return;
    if (!call(me->at_body, hook, contact))
        if (ColliderEntry* again = entry(self))
            again->at_body.built = false;
}

void PhysicsSystem::components_changed(World&, Object& object)
{
    for (ColliderEntry& e : m_entries) {
        if (e.object == &object)
            e.own.built = false;
        if (e.body_object == &object)
            e.at_body.built = false;
    }
}

// Calls the hook on each receiver in order; false if one of them turned out
// not to implement it.
bool PhysicsSystem::call(Receivers& r, World::ContactHook hook, const Contact& contact)
{
    // A copy: a hook may detach colliders, and so drop or move this list.
    m_calling.assign(r.behaviours.begin(), r.behaviours.end());
    bool all = true;
    for (const HandleId id : m_calling)
        if (Behaviour* b = behaviour_at(id))
            all = m_world.deliver_contact(*b, hook, contact) && all;
    return all;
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
    d.user_data = add_entry(c, owner.component);
    auto id = m_physics.add_collider(d);
    if (!id) {
        remove_entry(d.user_data);
        logger()->error(
            "{} on {}: {}; it does not collide", c.class_name(), c.object().path(), id.error().message);
        return;
    }
    c.m_id.value = *id;
    c.m_key.value = d.user_data;
    c.m_owner.value = owner.component;
    c.m_synced.value = owner.component ? Pose {} : tracked_static(c);
    if (!owner.component)
        remember_chain(c, c.m_chain.value, c.m_chain_center.value);
    else
        c.m_chain.value.clear();
}

void PhysicsSystem::detach(Collider& c)
{
    if (c.m_id.value)
        (void)m_physics.remove_collider(c.m_id.value); // already gone with its body: unknown id, ignored
    remove_entry(c.m_key.value);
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

// A vehicle reports the RigidBody standing for its chassis as its body.
Component* PhysicsSystem::reported_body(Component* body)
{
    if (auto* v = dynamic_cast<VehicleController*>(body))
        if (RigidBody* rb = v->rigid_body())
            return rb;
    return body;
}

void PhysicsSystem::add_body(RigidBody& b)
{
    // On a vehicle's object it stands for the chassis; while the vehicle is
    // not active (it may come later in component order) it waits.
    if (auto* v = b.object().get_component<VehicleController>()) {
        b.m_system.value = m_serial;
        if (v->vehicle_id())
            bind_chassis(b, *v);
        return;
    }
    add_own_body(b);
}

void PhysicsSystem::bind_chassis(RigidBody& b, VehicleController& v)
{
    const BodyId chassis = m_physics.vehicle_body(v.vehicle_id());
    b.m_body.value = chassis;
    b.m_system.value = m_serial;
    b.m_chassis.value = true;
    v.m_rigid_body.value = b;
    (void)m_physics.set_use_gravity(chassis, b.use_gravity());
    (void)m_physics.set_kinematic(chassis, b.is_kinematic());
    if (!b.is_kinematic() && b.m_velocity != Vec3(0.0f))
        (void)m_physics.set_velocity(chassis, b.m_velocity);
}

// The chassis goes on without the switches of a RigidBody that left it.
void PhysicsSystem::unbind_chassis(RigidBody& b, VehicleController* v)
{
    if (b.m_body.value)
        b.m_velocity = m_physics.velocity(b.m_body.value).value_or(Vec3(0.0f));
    if (v && v->vehicle_id()) {
        const BodyId chassis = m_physics.vehicle_body(v->vehicle_id());
        (void)m_physics.set_kinematic(chassis, false);
        (void)m_physics.set_use_gravity(chassis, true);
    }
    if (v)
        v->m_rigid_body.value.reset();
    b.m_body.value = {};
    b.m_chassis.value = false;
}

void PhysicsSystem::add_own_body(RigidBody& b)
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
    b.m_synced.value = tracked(b.object());
    if (!b.is_kinematic() && b.m_velocity != Vec3(0.0f))
        (void)m_physics.set_velocity(*id, b.m_velocity);
    m_bodies.push_back(&b);
    mark_under(b.object());
}

void PhysicsSystem::remove_body(RigidBody& b)
{
    if (b.is_chassis()) {
        auto* v = b.object().get_component<VehicleController>();
        unbind_chassis(b, v && v->rigid_body() == &b ? v : nullptr);
        return;
    }
    if (!b.body_id())
        return; // was waiting for its vehicle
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
    d.user_data = add_entry(v, &v);
    auto id = m_physics.add_vehicle(d);
    if (!id) {
        remove_entry(d.user_data);
        logger()->error(
            "{} on {}: {}; it does not drive", v.class_name(), v.object().path(), id.error().message);
        return;
    }
    const Pose p = pose_of(v.object());
    (void)m_physics.reset(*id, p);
    v.m_vehicle.value = *id;
    v.m_key.value = d.user_data;
    v.m_system.value = m_serial;
    v.m_synced.value = tracked(v.object());
    v.m_safe.value = p;
    v.m_tipped.value = 0.0f;
    v.m_rightings.value = 0;
    v.m_falls.value = 0;
    m_vehicles.push_back(&v);
    // A RigidBody already active here stands for the chassis from now on.
    if (auto* rb = v.object().get_component<RigidBody>(); rb && rb->m_system.value == m_serial) {
        if (rb->body_id())
            remove_body(*rb);
        bind_chassis(*rb, v);
    }
    mark_under(v.object());
}

void PhysicsSystem::remove_vehicle(VehicleController& v)
{
    for (std::size_t i = 0; i < m_colliders.size(); ++i)
        if (Collider* c = m_colliders[i]; c && c->attached_body() == &v) {
            detach(*c);
            m_pending.emplace_back(*c);
        }
    remove_entry(v.m_key.value);
    v.m_key.value = 0;
    // A RigidBody left behind waits for the vehicle to come back.
    if (RigidBody* rb = v.rigid_body())
        unbind_chassis(*rb, nullptr);
    v.m_rigid_body.value.reset();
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

std::optional<RayHit> PhysicsSystem::raycast_static(Vec3 from, Vec3 to)
{
    flush();
    return m_physics.raycast_static(from, to);
}

Component* PhysicsSystem::collider_of(std::uint64_t user_data) const
{
    const ColliderEntry* e = entry(user_data);
    return e ? e->collider : nullptr;
}

// ---- collider entries --------------------------------------------------------

PhysicsSystem::ColliderEntry* PhysicsSystem::entry(std::uint64_t key)
{
    const auto index = static_cast<std::size_t>(key & 0xffffffffu);
    if (index == 0 || index >= m_entries.size())
        return nullptr;
    ColliderEntry& e = m_entries[index];
    return e.collider && e.generation == static_cast<std::uint32_t>(key >> 32) ? &e : nullptr;
}

const PhysicsSystem::ColliderEntry* PhysicsSystem::entry(std::uint64_t key) const
{
    return const_cast<PhysicsSystem*>(this)->entry(key);
}

std::uint64_t PhysicsSystem::add_entry(Component& collider, Component* body)
{
    std::uint32_t index;
    if (!m_free_entries.empty()) {
        index = m_free_entries.back();
        m_free_entries.pop_back();
    } else {
        index = static_cast<std::uint32_t>(m_entries.size());
        m_entries.emplace_back();
    }
    ColliderEntry& e = m_entries[index];
    e.collider = &collider;
    e.body = body;
    e.object = &collider.object();
    e.body_object = body && &body->object() != e.object ? &body->object() : nullptr;
    e.own.built = false;
    e.at_body.built = false;
    return std::uint64_t { e.generation } << 32 | index;
}

void PhysicsSystem::remove_entry(std::uint64_t key)
{
    ColliderEntry* e = entry(key);
    if (!e)
        return;
    e->collider = nullptr;
    e->body = nullptr;
    e->object = nullptr;
    e->body_object = nullptr;
    ++e->generation; // the old user data no longer finds it
    m_free_entries.push_back(static_cast<std::uint32_t>(key & 0xffffffffu));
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
    r.add<RoadNode>("RoadNode");
    r.add<MobileInput>("MobileInput");
    r.add<ChaseCamera>("ChaseCamera");
}

} // namespace engine::physics

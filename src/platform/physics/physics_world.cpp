// src/platform/physics/physics_world.cpp
#include "platform/physics/physics_world.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletDynamicsCommon.h>

#include "platform/core/log.h"

namespace engine::physics {
namespace {

// Collision objects carry their record in the user pointer; the user index
// says which record type it is.
constexpr int role_body = 1;
constexpr int role_collider = 2;

// Solid contacts count while the shapes are this close (m): resting bodies
// hover around zero, and a small slop keeps them from flickering in and out.
constexpr float collision_slop = 0.01f;

// Static solid boxes with a half extent above this (m) are built from
// triangles.
constexpr float big_box_size = 100.0f;

btVector3 to_bt(glm::vec3 v)
{
    return { v.x, v.y, v.z };
}
btQuaternion to_bt(glm::quat q)
{
    return { q.x, q.y, q.z, q.w };
}
btTransform to_bt(const Pose& p)
{
    return btTransform(to_bt(p.rotation), to_bt(p.position));
}
glm::vec3 to_glm(const btVector3& v)
{
    return { v.x(), v.y(), v.z() };
}
// Bullet stores w last while glm's constructor takes it first, so the order changes here: Bullet's
// identity (0, 0, 0, 1) becomes glm's { 1, 0, 0, 0 }.
glm::quat to_glm(const btQuaternion& q)
{
    return { q.w(), q.x(), q.y(), q.z() };
}
Pose to_pose(const btTransform& t)
{
    return { to_glm(t.getOrigin()), to_glm(t.getRotation()) };
}

bool finite(float f)
{
    return std::isfinite(f);
}
bool finite(glm::vec3 v)
{
    return finite(v.x) && finite(v.y) && finite(v.z);
}

// A usable pose: finite, rotation normalised. An all-zero rotation (what
// glm::quat{} gives) reads as none; other unusable values give empty.
std::optional<Pose> clean(const Pose& p)
{
    // The exact zero test has to come before the length test, which would refuse such a rotation.
    // The call recurses once at most, because the replacement is the identity.
    if (p.rotation == glm::quat(0.0f, 0.0f, 0.0f, 0.0f))
        return clean(Pose { p.position, glm::quat(1.0f, 0.0f, 0.0f, 0.0f) });
    // An infinite or NaN component makes the length non-finite, so this one number checks all
    // four. A rotation of (2, 0, 0, 0) has length 2 and leaves as (1, 0, 0, 0).
    const float len = glm::length(p.rotation);
    if (!finite(p.position) || !finite(len) || len < 1e-6f)
        return std::nullopt;
    return Pose { p.position, p.rotation / len };
}

// Runs before add_collider takes an id or builds anything, so a refused shape leaves the world as
// it was. The finite tests are needed beside the range tests because NaN compares false with
// everything: NaN <= 0 would not be caught.
Result<void> check_shape(const Shape& shape)
{
    if (const auto* box = std::get_if<BoxShape>(&shape)) {
        const glm::vec3 h = box->half_extents;
        if (!finite(h) || h.x <= 0.0f || h.y <= 0.0f || h.z <= 0.0f)
            return fail("physics: box half_extents must be > 0 (got {}, {}, {})", h.x, h.y, h.z);
    } else if (const auto* sphere = std::get_if<SphereShape>(&shape)) {
        if (!finite(sphere->radius) || sphere->radius <= 0.0f)
            return fail("physics: sphere radius must be > 0 (got {})", sphere->radius);
    } else if (const auto* capsule = std::get_if<CapsuleShape>(&shape)) {
        if (!finite(capsule->radius) || capsule->radius <= 0.0f)
            return fail("physics: capsule radius must be > 0 (got {})", capsule->radius);
        // The height spans the whole capsule, caps included, so zero or less than two radii is
        // accepted here; add_collider then shortens the straight part to nothing.
        if (!finite(capsule->height) || capsule->height < 0.0f)
            return fail("physics: capsule height must be >= 0 (got {})", capsule->height);
        if (capsule->axis < 0 || capsule->axis > 2)
            return fail("physics: capsule axis must be 0, 1 or 2 (got {})", capsule->axis);
    } else if (const auto* mesh = std::get_if<MeshShape>(&shape)) {
        if (mesh->vertices.empty() || mesh->indices.empty())
            return fail("physics: mesh has no triangles (vertices {}, indices {})", mesh->vertices.size(),
                mesh->indices.size());
        if (mesh->indices.size() % 3 != 0)
            return fail("physics: mesh indices must come in threes (got {})", mesh->indices.size());
        // add_collider looks vertices up by these indices without a bounds test of its own. With 5
        // vertices the highest index that passes is 4.
        for (const std::uint32_t i : mesh->indices)
            if (i >= mesh->vertices.size())
                return fail("physics: mesh index {} is past the {} vertices", i, mesh->vertices.size());
        for (const glm::vec3& v : mesh->vertices)
            if (!finite(v))
                return fail("physics: mesh vertices must be finite");
    } else if (const auto* hull = std::get_if<ConvexShape>(&shape)) {
        if (hull->points.size() < 4)
            return fail("physics: a convex hull needs at least 4 points (got {})", hull->points.size());
        for (const glm::vec3& v : hull->points)
            if (!finite(v))
                return fail("physics: hull points must be finite");
    }
    return {};
}

struct Body;

// One collider's record, owned by Impl::colliders through a unique_ptr. Its address therefore
// stays put while the map changes, which lets the Bullet user pointer, the body's lists,
// body_triggers and the touches hold plain pointers to it. Whoever erases the record has to clear
// those first.
struct Collider {
    ColliderId id;
    bool trigger = false;
    bool enabled = true;
    Body* body = nullptr; // null: static
    Pose pose; // in the body frame, or the world pose when static
    std::uint64_t user = 0;
    // Bullet's triangle mesh shape keeps a pointer to this data and does not own it. Declared
    // before shape so that it is destroyed after it; null for shapes not built from triangles.
    std::unique_ptr<btTriangleMesh> mesh;
    std::unique_ptr<btCollisionShape> shape;
    // Static colliders and triggers on bodies are objects of their own (a
    // trigger must not make its body's other shapes non-responsive); solid
    // colliders on a body are children of the body's compound shape.
    std::unique_ptr<btCollisionObject> object;
};

// One rigid body's record. Mass, kinematic, use_gravity and never_sleep here are the settings of
// record: apply_mass copies them into rb, so a change takes effect when that runs.
struct Body {
    BodyId id;
    float mass = 1.0f;
    bool kinematic = false;
    bool use_gravity = true;
    bool never_sleep = false; // vehicle chassis: the raycast wheels need it awake
    // Centre of mass in the body's own frame. Bullet places a body by its centre of mass, so poses
    // pass through com_offset on the way in and its inverse on the way out.
    glm::vec3 com { 0.0f };
    std::uint64_t user = 0;
    VehicleId vehicle;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btRigidBody> rb;
    // Filled in step with addChildShape in rebuild_shape, so a position here equals the child
    // index Bullet reports. collider_of depends on that match.
    std::vector<Collider*> children; // the compound's children, in order
    // Ids only grow and colliders are appended as they are made, which keeps this sorted by id
    // without a sort. Disabled ones and triggers stay listed.
    std::vector<Collider*> colliders; // all attached, by id
};

// The centre-of-mass frame of a body (Bullet's) from its own frame and back.
btTransform com_offset(const Body& b)
{
    return btTransform(btQuaternion::getIdentity(), to_bt(b.com));
}

// Undoes the offset applied when the pose was set. With a centre of mass of (0, -0.5, 0) and no
// rotation, a body placed at height 2 has its Bullet origin at 1.5, and this gives 2 back.
Pose body_pose(const Body& b)
{
    if (b.com == glm::vec3(0.0f))
        return to_pose(b.rb->getWorldTransform());
    return to_pose(b.rb->getWorldTransform() * com_offset(b).inverse());
}

// Derives the pose afresh from the body's current transform, so a trigger's answer can be ahead of
// its Bullet object, which moves when sync_triggers runs.
btTransform collider_world(const Collider& c)
{
    if (!c.body)
        return to_bt(c.pose);
    return c.body->rb->getWorldTransform() * com_offset(*c.body).inverse() * to_bt(c.pose);
}

// Which collider of a collision object a contact or ray touched. `child` is
// the compound child index Bullet reports for a body.
Collider* collider_of(const btCollisionObject* obj, int child)
{
    if (obj->getUserIndex() == role_collider)
        return static_cast<Collider*>(obj->getUserPointer());
    if (obj->getUserIndex() != role_body)
        return nullptr;
    auto* body = static_cast<Body*>(obj->getUserPointer());
    if (body->children.empty())
        return nullptr;
    if (child >= 0 && static_cast<std::size_t>(child) < body->children.size())
        return body->children[static_cast<std::size_t>(child)];
    // An index outside the list, such as the -1 RayCallback uses when Bullet gives no shape
    // details, falls back to the first solid collider, so the body is still identified.
    return body->children.front();
}

struct ObjectInfo {
    const Body* body = nullptr;
    bool trigger = false;
    bool empty = false; // a body without solid colliders
};

ObjectInfo info_of(const btCollisionObject* obj)
{
    if (obj->getUserIndex() == role_collider) {
        const auto* c = static_cast<const Collider*>(obj->getUserPointer());
        return { c->body, c->trigger, false };
    }
    if (obj->getUserIndex() == role_body) {
        const auto* b = static_cast<const Body*>(obj->getUserPointer());
        return { b, false, b->children.empty() };
    }
    // An object without either role reads as having no body, being solid and not empty, which
    // makes the pair rules treat it like level geometry.
    return {};
}

// A null body means static, so static and kinematic both answer false.
bool dynamic(const Body* b)
{
    return b && !b->kinematic;
}

// The event rules decide which pairs Bullet tests at all: never two parts
// of one body, never two static colliders, triggers whenever a body is
// involved, solid pairs only with a dynamic body.
bool wants_pair(const btCollisionObject* a, const btCollisionObject* b)
{
    const ObjectInfo ia = info_of(a);
    const ObjectInfo ib = info_of(b);
    // A body without solid colliders still sits in the world with an empty shape. Dropping it here
    // spares pairs that could not produce a contact; its triggers are objects of their own and are
    // judged separately.
    if (ia.empty || ib.empty)
        return false;
    if (!ia.body && !ib.body)
        return false;
    // Two nulls were turned away above, so equal pointers here mean two parts of the same body,
    // for instance a car's chassis box and a trigger mounted on it.
    if (ia.body == ib.body)
        return false;
    // At least one side has a body by now, so a kinematic platform entering a static trigger is
    // tested. The same platform against a static floor falls through to the last line and is
    // refused.
    if (ia.trigger || ib.trigger)
        return true;
    return dynamic(ia.body) || dynamic(ib.body);
}

// Installed on the pair cache in Impl's constructor, where it takes the place of Bullet's group
// and mask test. That is why objects are added with the same group 1 and mask -1. Bullet keeps
// accepted pairs, so an answer that changes needs the object to be re-added.
struct PairFilter final : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override
    {
        try {
            return wants_pair(static_cast<const btCollisionObject*>(p0->m_clientObject),
                static_cast<const btCollisionObject*>(p1->m_clientObject));
        } catch (...) {
            // An exception must not travel through Bullet's broadphase code; the pair is left out
            // instead.
            return false;
        }
    }
};

// Closest ray hit, skipping one object (a vehicle's own chassis) and, when
// asked, triggers.
struct RayCallback final : btCollisionWorld::RayResultCallback {
    RayCallback(const btVector3& f, const btVector3& t, const btCollisionObject* s, bool skip_triggers,
        bool only_static = false)
        : from(f)
        , to(t)
        , skip(s)
        , ignore_triggers(skip_triggers)
        , static_only(only_static)
    {
        // The default sub-simplex cast is centimetres off on large boxes,
        // which makes resting wheels jitter.
        m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    }

    // Decides per object, before its shape is tested. Triggers are recognised by the
    // no-contact-response flag that add_collider sets on them, and static_only turns away anything
    // that belongs to a body, kinematic ones included.
    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        const auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (obj == skip)
            return false;
        if (static_only && info_of(obj).body)
            return false;
        return !(ignore_triggers && !obj->hasContactResponse());
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normal_in_world) override
    {
        // Storing the fraction narrows the rest of the search: Bullet compares later candidates
        // with m_closestHitFraction, so what remains at the end is the nearest hit.
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        // Bullet says whether the normal is already in world space; a local one is turned by the
        // object's rotation first.
        normal = normal_in_world ? r.m_hitNormalLocal
                                 : m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // The fraction runs from 0 at the start to 1 at the end: a hit at 0.25 on a 4 m ray lies 1
        // m along it.
        point.setInterpolate3(from, to, r.m_hitFraction);
        child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        return r.m_hitFraction;
    }

    btVector3 from, to;
    const btCollisionObject* skip;
    bool ignore_triggers;
    bool static_only;
    btVector3 point { 0, 0, 0 };
    btVector3 normal { 0, 1, 0 };
    int child = -1;
};

// Wheel rays: solid ground only, never the vehicle itself.
struct WheelRaycaster final : btVehicleRaycaster {
    WheelRaycaster(btDynamicsWorld* w, const btCollisionObject* self)
        : world(w)
        , chassis(self)
    {
    }

    // Called by Bullet for a wheel's suspension ray. A non-null result means ground contact, and
    // nullptr leaves the wheel in the air, so that is also the answer when something throws:
    // exceptions are stopped here and do not pass through Bullet.
    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override
    {
        try {
            RayCallback cb(from, to, chassis, true);
            world->rayTest(from, to, cb);
            if (!cb.hasHit())
                return nullptr;
            result.m_hitPointInWorld = cb.point;
            result.m_hitNormalInWorld = cb.normal.safeNormalize();
            result.m_distFraction = cb.m_closestHitFraction;
            return const_cast<btCollisionObject*>(cb.m_collisionObject);
        } catch (const std::exception& e) {
            log::get("physics")->error(
                "physics: wheel ray failed ({}); the wheel reads as airborne", e.what());
            return nullptr;
        } catch (...) {
            return nullptr;
        }
    }

    btDynamicsWorld* world;
    const btCollisionObject* chassis;
};

// One vehicle's record: the chassis is an ordinary Body with a box collider, and Bullet's raycast
// vehicle acts on it. raycaster is declared before vehicle because the vehicle keeps a pointer to
// it and has to be destroyed first.
struct Vehicle {
    VehicleId id;
    Body* body = nullptr;
    ColliderId collider;
    VehicleDesc desc;
    std::unique_ptr<WheelRaycaster> raycaster;
    std::unique_ptr<btRaycastVehicle> vehicle;
    // Kept until set_input replaces it, so it applies again in each later step. Values are stored
    // as given and limited in drive.
    VehicleInput input;
    bool input_enabled = true;
    float steer = 0.0f; // current wheel angle, rad
    // Fraction of full revs, with 0.15 as idle. It is smoothed by drive, or by step while the
    // vehicle is held.
    float rpm = 0.0f;
};

// A pair of colliders in contact after a step. The records stay valid while
// listed: a collider leaves every touch before it goes.
struct Touch {
    std::uint32_t a = 0, b = 0; // a < b
    const Collider* ca = nullptr; // a's record
    const Collider* cb = nullptr;
    bool trigger = false;
    // Negative when the shapes overlap, so the smallest value marks the deepest point.
    float depth = 0.0f; // smallest separation seen, m
    glm::vec3 point { 0.0f };
    float impulse = 0.0f;

    bool same_pair(const Touch& o) const { return a == o.a && b == o.b; }
    // Orders by a, then by b: (1, 5) comes before (2, 3), and (2, 3) before (2, 7).
    bool before(const Touch& o) const { return a != o.a ? a < o.a : b < o.b; }
};

float clamp(float v, float lo, float hi)
{
    return std::min(std::max(v, lo), hi);
}

} // namespace

struct PhysicsWorld::Impl {
    Impl()
    {
        config = std::make_unique<btDefaultCollisionConfiguration>();
        dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
        broadphase = std::make_unique<btDbvtBroadphase>();
        broadphase->getOverlappingPairCache()->setOverlapFilterCallback(&filter);
        solver = std::make_unique<btSequentialImpulseConstraintSolver>();
        world = std::make_unique<btDiscreteDynamicsWorld>(
            dispatcher.get(), broadphase.get(), solver.get(), config.get());
        world->setGravity(btVector3(0.0f, -9.81f, 0.0f));
        // Static colliders sleep; their bounds are refreshed when they move.
        world->setForceUpdateAllAabbs(false);
    }

    // The maps are declared after the Bullet world and so are destroyed before it. Taking the
    // actions and objects out first keeps the world from holding pointers to freed records during
    // its own destruction. A disabled collider has no broadphase handle, as it has left the world
    // already.
    ~Impl()
    {
        for (auto& [key, v] : vehicles)
            world->removeAction(v->vehicle.get());
        for (auto& [key, c] : colliders)
            if (c->object && c->object->getBroadphaseHandle())
                world->removeCollisionObject(c->object.get());
        for (auto& [key, b] : bodies)
            if (b->rb->isInWorld())
                world->removeRigidBody(b->rb.get());
    }

    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // Gives nullptr for an unknown id. Zero is among those, since next_id starts at 1.
    Body* find(BodyId id) const
    {
        const auto it = bodies.find(id.value);
        return it == bodies.end() ? nullptr : it->second.get();
    }
    Collider* find(ColliderId id) const
    {
        const auto it = colliders.find(id.value);
        return it == colliders.end() ? nullptr : it->second.get();
    }
    Vehicle* find(VehicleId id) const
    {
        const auto it = vehicles.find(id.value);
        return it == vehicles.end() ? nullptr : it->second.get();
    }

    // Mass, inertia, flags and gravity from the body's current state.
    void apply_mass(Body& b)
    {
        btRigidBody& rb = *b.rb;
        // Read before setMassProps on purpose. A zero mass makes Bullet add its static flag, and
        // writing these older flags back removes it, so a kinematic body is not taken for a static
        // one that Bullet would put to sleep when it is added.
        int flags = rb.getCollisionFlags();
        if (b.kinematic) {
            rb.setMassProps(0.0f, btVector3(0, 0, 0));
            flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        } else {
            btVector3 inertia(0, 0, 0);
            if (b.children.empty()) {
                const float i = 0.1f * b.mass; // a solid ball of 0.5 m radius
                inertia.setValue(i, i, i);
            } else {
                // Uses the compound built by rebuild_shape, so the shape has to be in place before
                // this runs. The children carry no masses of their own; Bullet estimates the
                // inertia from the compound as a whole.
                b.compound->calculateLocalInertia(b.mass, inertia);
            }
            rb.setMassProps(b.mass, inertia);
            flags &= ~btCollisionObject::CF_KINEMATIC_OBJECT;
        }
        rb.setCollisionFlags(flags);
        rb.updateInertiaTensor();
        // The flag keeps Bullet from giving the body the world's gravity again, which it would
        // otherwise do when the body is added or the world's gravity changes.
        if (b.use_gravity) {
            rb.setFlags(rb.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
            rb.setGravity(world->getGravity());
        } else {
            rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
            rb.setGravity(btVector3(0, 0, 0));
        }
        // Forced because the plain setter refuses to leave DISABLE_DEACTIVATION: a body released
        // from kinematic would otherwise stay awake for good. The activate call below restarts the
        // sleep timer and does not undo that state.
        if (b.kinematic || b.never_sleep)
            rb.forceActivationState(DISABLE_DEACTIVATION);
        else
            rb.forceActivationState(ACTIVE_TAG);
        rb.activate(true);
    }

    // Bullet caches pairs per object: re-adding is how a body's shape or
    // kind change reaches the broadphase and the pair rules.
    template <class F> void readd(Body& b, F&& change)
    {
        world->removeRigidBody(b.rb.get());
        change();
        apply_mass(b);
        world->addRigidBody(b.rb.get(), 1, -1);
    }

    // Builds a new compound from the enabled solid colliders and gives it to the body. Needed when
    // a solid collider is added, removed, enabled or disabled, since the compound does not look at
    // those flags itself.
    void rebuild_shape(Body& b)
    {
        readd(b, [&] {
            auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.colliders.size()));
            b.children.clear();
            // Child poses are given in the body's frame but the compound is centred on the centre
            // of mass. With that at (0, -0.5, 0), a child at the body's origin goes to (0, 0.5,
            // 0).
            const btTransform to_com = com_offset(b).inverse();
            for (Collider* c : b.colliders) {
                if (c->trigger || !c->enabled)
                    continue;
                compound->addChildShape(to_com * to_bt(c->pose), c->shape.get());
                b.children.push_back(c);
            }
            // The body is switched to its new shape before the old compound is freed by the move
            // below. Without solid colliders it gets the shared empty shape.
            b.rb->setCollisionShape(
                b.children.empty() ? static_cast<btCollisionShape*>(&empty_shape) : compound.get());
            b.compound = std::move(compound);
        });
    }

    void add_object(Collider& c)
    {
        world->addCollisionObject(c.object.get(), 1, -1);
        // A sleeping object is left out of Bullet's bounds refresh in each step. Whoever moves a
        // static collider must therefore update its bounds, as set_static_transform does.
        if (!c.body)
            c.object->forceActivationState(ISLAND_SLEEPING);
    }

    // Ends every contact of a collider without an exit event, and wakes the
    // bodies it touched (their support may be gone).
    void drop_touches(ColliderId id)
    {
        const auto gone = [&](const Touch& t) { return t.a == id.value || t.b == id.value; };
        for (const Touch& t : touching) {
            if (!gone(t))
                continue;
            // Looks at both ends of the touch, so the collider's own body is woken as well. Static
            // ends have no body and are skipped.
            for (const std::uint32_t other : { t.a, t.b })
                if (Collider* c = find(ColliderId { other }); c && c->body)
                    c->body->rb->activate(true);
        }
        touching.erase(std::remove_if(touching.begin(), touching.end(), gone), touching.end());
    }

    void set_enabled(Collider& c, bool on)
    {
        if (c.enabled == on)
            return;
        c.enabled = on;
        if (!on)
            drop_touches(c.id);
        if (c.object) {
            if (on) {
                // A disabled trigger is passed over by sync_triggers, so its object may still be
                // where the body was at the time. The pose is brought up to date before adding,
                // because Bullet computes the bounds then.
                c.object->setWorldTransform(collider_world(c));
                add_object(c);
            } else {
                world->removeCollisionObject(c.object.get());
            }
        } else {
            // A collider without an object of its own is a solid one on a body, so c.body is set
            // here. It joins or leaves through the compound, which also changes the body's
            // inertia.
            rebuild_shape(*c.body);
        }
    }

    // Clears what points to the record and erases it last; c is gone after the call. A disabled
    // collider is already out of the world or the compound, so those steps are skipped for it.
    void destroy_collider(Collider& c)
    {
        drop_touches(c.id);
        if (c.object && c.enabled)
            world->removeCollisionObject(c.object.get());
        if (Body* b = c.body) {
            b->colliders.erase(std::find(b->colliders.begin(), b->colliders.end(), &c));
            // Has to happen while the collider's shape still exists, because the old compound
            // refers to it until the replacement is in place.
            if (!c.object && c.enabled)
                rebuild_shape(*b);
            std::erase(body_triggers, &c);
        }
        colliders.erase(c.id.value);
    }

    // Checks everything before taking an id, so a refused description changes nothing. The flags
    // and mass are applied before the body enters the world, because Bullet sorts it as moving or
    // static at that point.
    Result<BodyId> add_body(const BodyDesc& d)
    {
        if (!finite(d.mass) || d.mass <= 0.0f)
            return fail("physics: body mass must be > 0 (got {})", d.mass);
        if (!finite(d.linear_drag) || d.linear_drag < 0.0f)
            return fail("physics: body linear_drag must be >= 0 (got {})", d.linear_drag);
        if (!finite(d.angular_drag) || d.angular_drag < 0.0f)
            return fail("physics: body angular_drag must be >= 0 (got {})", d.angular_drag);
        if (!finite(d.centre_of_mass))
            return fail("physics: body centre_of_mass must be finite");
        const std::optional<Pose> pose = clean(d.pose);
        if (!pose)
            return fail("physics: body pose must be finite with a non-zero rotation");

        auto b = std::make_unique<Body>();
        b->id = BodyId { next_id++ };
        b->mass = d.mass;
        b->kinematic = d.kinematic;
        b->use_gravity = d.use_gravity;
        b->com = d.centre_of_mass;
        b->user = d.user_data;
        b->compound = std::make_unique<btCompoundShape>();
        btRigidBody::btRigidBodyConstructionInfo info(d.mass, nullptr, &empty_shape);
        // The caller's pose is that of the body's frame; Bullet wants the centre of mass. A body
        // at height 2 with its centre of mass 0.5 m lower starts at 1.5.
        info.m_startWorldTransform = to_bt(*pose) * com_offset(*b);
        // Bullet's damping runs from 0 to 1, so larger drags count as 1. A damping of 0.5 leaves
        // about half the speed after one second.
        info.m_linearDamping = std::min(d.linear_drag, 1.0f);
        info.m_angularDamping = std::min(d.angular_drag, 1.0f);
        b->rb = std::make_unique<btRigidBody>(info);
        b->rb->setUserPointer(b.get());
        b->rb->setUserIndex(role_body);
        // A factor of 0 keeps torques and contacts from turning the body about that axis; 1 leaves
        // it free.
        b->rb->setAngularFactor(btVector3(d.freeze_rotation.x ? 0.0f : 1.0f,
            d.freeze_rotation.y ? 0.0f : 1.0f, d.freeze_rotation.z ? 0.0f : 1.0f));
        apply_mass(*b);
        world->addRigidBody(b->rb.get(), 1, -1);
        const BodyId id = b->id;
        bodies.emplace(id.value, std::move(b));
        return id;
    }

    // Takes the attached colliders along without rebuilding the compound for each, since the body
    // goes too. Does not look at b.vehicle: the public remove_body refuses a chassis, and
    // remove_vehicle clears the field before it comes here.
    Result<void> remove_body(Body& b)
    {
        while (!b.colliders.empty()) {
            Collider* c = b.colliders.back();
            drop_touches(c->id);
            if (c->object && c->enabled)
                world->removeCollisionObject(c->object.get());
            b.colliders.pop_back();
            std::erase(body_triggers, c);
            colliders.erase(c->id.value);
        }
        b.children.clear();
        world->removeRigidBody(b.rb.get());
        bodies.erase(b.id.value);
        return {};
    }

    // Validates the shape, the body and the pose in turn before an id is taken. Static colliders
    // and triggers then get a collision object, while a solid collider on a body goes into the
    // compound by way of rebuild_shape.
    Result<ColliderId> add_collider(const ColliderDesc& d)
    {
        if (auto ok = check_shape(d.shape); !ok)
            return tl::unexpected(ok.error());
        Body* body = nullptr;
        if (d.body) {
            body = find(d.body);
            if (!body)
                return fail("physics: collider body {} is unknown", d.body.value);
        }
        const std::optional<Pose> pose = clean(d.pose);
        if (!pose)
            return fail("physics: collider pose must be finite with a non-zero rotation");

        auto c = std::make_unique<Collider>();
        c->id = ColliderId { next_id++ };
        c->trigger = d.is_trigger;
        c->body = body;
        c->pose = *pose;
        c->user = d.user_data;
        // Applies to solid static boxes alone. Half extents of (150, 1, 150) take the triangle
        // path; a largest half extent of exactly 100 stays a plain box.
        const auto* big_box = std::get_if<BoxShape>(&d.shape);
        if (big_box && !body && !d.is_trigger
            && std::max(big_box->half_extents.x, std::max(big_box->half_extents.y, big_box->half_extents.z))
                > big_box_size) {
            // Ray casts against a convex shape lose centimetres at this size
            // (wheels on it jitter); triangles stay exact.
            c->mesh = std::make_unique<btTriangleMesh>();
            const glm::vec3 h = big_box->half_extents;
            // Bits 0, 1 and 2 of the index choose the positive side on x, y and z. Corner 5 is
            // binary 101, so it lies at (+h.x, -h.y, +h.z).
            const auto corner = [&](int i) {
                return btVector3(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z);
            };
            // Two triangles per face, corners by bit pattern (x, y, z).
            static constexpr int faces[6][4] = { { 0, 2, 6, 4 }, { 1, 5, 7, 3 }, { 0, 4, 5, 1 },
                { 2, 3, 7, 6 }, { 0, 1, 3, 2 }, { 4, 6, 7, 5 } };
            for (const auto& f : faces) {
                c->mesh->addTriangle(corner(f[0]), corner(f[1]), corner(f[2]));
                c->mesh->addTriangle(corner(f[0]), corner(f[2]), corner(f[3]));
            }
            c->shape = std::make_unique<btBvhTriangleMeshShape>(c->mesh.get(), true);
        } else if (const auto* box = std::get_if<BoxShape>(&d.shape)) {
            auto shape = std::make_unique<btBoxShape>(to_bt(box->half_extents));
            const glm::vec3 h = box->half_extents;
            // Keeps the collision margin in proportion on thin boxes: a smallest half extent of
            // 0.05 m gives 0.01 m, and from 0.2 m upwards the margin is 0.04 m. Bullet keeps the
            // box's outer size when the margin changes.
            shape->setMargin(std::min(0.04f, 0.2f * std::min(h.x, std::min(h.y, h.z))));
            c->shape = std::move(shape);
        } else if (const auto* sphere = std::get_if<SphereShape>(&d.shape)) {
            c->shape = std::make_unique<btSphereShape>(sphere->radius);
        } else if (const auto* cap = std::get_if<CapsuleShape>(&d.shape)) {
            // Bullet wants the distance between the two cap centres, not the full height. Height
            // 1.8 and radius 0.4 give 1.0; height 0.5 with the same radius gives 0, which is a
            // sphere.
            const float mid = std::max(0.0f, cap->height - 2.0f * cap->radius);
            if (cap->axis == 0)
                c->shape = std::make_unique<btCapsuleShapeX>(cap->radius, mid);
            else if (cap->axis == 2)
                c->shape = std::make_unique<btCapsuleShapeZ>(cap->radius, mid);
            else
                c->shape = std::make_unique<btCapsuleShape>(cap->radius, mid);
        } else if (const auto* mesh = std::get_if<MeshShape>(&d.shape)) {
            c->mesh = std::make_unique<btTriangleMesh>();
            // The triangles are copied into c->mesh, so the description's arrays are not needed
            // after the call. check_shape has already made sure the indices come in threes and are
            // in range.
            for (std::size_t i = 0; i + 2 < mesh->indices.size(); i += 3)
                c->mesh->addTriangle(to_bt(mesh->vertices[mesh->indices[i]]),
                    to_bt(mesh->vertices[mesh->indices[i + 1]]), to_bt(mesh->vertices[mesh->indices[i + 2]]));
            c->shape = std::make_unique<btBvhTriangleMeshShape>(c->mesh.get(), true);
        } else if (const auto* hull = std::get_if<ConvexShape>(&d.shape)) {
            auto shape = std::make_unique<btConvexHullShape>();
            // Passing false skips updating the bounds for each point; the single recalcLocalAabb
            // afterwards covers them all.
            for (const glm::vec3& v : hull->points)
                shape->addPoint(to_bt(v), false);
            shape->recalcLocalAabb();
            shape->setMargin(0.02f);
            c->shape = std::move(shape);
        }

        // Moving the unique_ptr into the map leaves the record at the same address, so this
        // reference and the user pointer set below stay valid.
        Collider& ref = *c;
        const ColliderId id = c->id;
        colliders.emplace(id.value, std::move(c));
        if (!body || ref.trigger) {
            ref.object = std::make_unique<btCollisionObject>();
            ref.object->setCollisionShape(ref.shape.get());
            ref.object->setUserPointer(&ref);
            ref.object->setUserIndex(role_collider);
            // A trigger on a body is moved by sync_triggers, so it is marked kinematic and kept
            // awake, which has Bullet refresh its bounds in each step. A static one is put to
            // sleep by add_object.
            int flags = body ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
            if (ref.trigger)
                flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
            ref.object->setCollisionFlags(flags);
            if (body)
                ref.object->forceActivationState(DISABLE_DEACTIVATION);
            // The pose goes in before the object is added, because Bullet takes the first bounds
            // from it and a sleeping static object gets no later refresh.
            ref.object->setWorldTransform(collider_world(ref));
            add_object(ref);
        }
        if (body) {
            body->colliders.push_back(&ref);
            if (ref.trigger)
                body_triggers.push_back(&ref);
            else
                rebuild_shape(*body);
        }
        return id;
    }

    // Triggers on bodies follow them; Bullet tests contacts at the start of
    // a step, so this runs just before it.
    void sync_triggers()
    {
        for (Collider* c : body_triggers)
            if (c->enabled)
                c->object->setWorldTransform(collider_world(*c));
    }

    // Turns the driver's input into engine force, brake and steering for the wheels, and updates
    // the revs. It runs before the simulation step, in which Bullet applies these values. Input
    // that is not finite counts as zero and the rest is limited to its range.
    void drive(Vehicle& v, float dt)
    {
        const VehicleDesc& d = v.desc;
        btRaycastVehicle& car = *v.vehicle;
        const VehicleInput in = v.input_enabled ? v.input : VehicleInput {};
        const float throttle = finite(in.throttle) ? clamp(in.throttle, -1.0f, 1.0f) : 0.0f;
        const float brake_in = finite(in.brake) ? clamp(in.brake, 0.0f, 1.0f) : 0.0f;
        const float steer_in = finite(in.steer) ? clamp(in.steer, -1.0f, 1.0f) : 0.0f;
        const float speed = forward_speed(v); // m/s
        const float top = d.top_speed_kmh / 3.6f;
        const float reverse_top = d.reverse_speed_kmh / 3.6f;
        // Full force up to 90 % of the limit, then fading to none at it.
        const auto taper = [](float fraction) { return clamp((1.0f - fraction) / 0.1f, 0.0f, 1.0f); };

        float engine = 0.0f;
        float brake = brake_in * d.brake_force;
        if (throttle > 0.0f) {
            // Throttle against the motion brakes first: at -5 m/s a forward throttle of 0.5 asks
            // for half the brake force. Once the vehicle rolls back slower than 1 m/s, the engine
            // takes over.
            if (speed < -1.0f)
                brake = std::max(brake, throttle * d.brake_force);
            else
                engine = throttle * d.engine_force * taper(speed / top);
        } else if (throttle < 0.0f) {
            if (speed > 1.0f)
                brake = std::max(brake, -throttle * d.brake_force);
            else
                engine = throttle * 0.6f * d.engine_force * taper(-speed / reverse_top);
        }
        if (brake > 0.0f)
            engine = 0.0f;
        // This also holds when the taper has cut the engine to nothing at the speed limit. For a
        // mass of 1000 kg the total is about 147 N while rolling and 2943 N below 0.3 m/s.
        if (engine == 0.0f && brake == 0.0f) {
            // Rolling resistance while coasting, and a parking hold once
            // nearly still so a resting vehicle does not creep or jitter.
            const float weight = d.mass * 9.81f;
            brake = std::abs(speed) < 0.3f ? 0.3f * weight : 0.015f * weight;
        }

        // The limit shrinks in a straight line with speed. With steer_at_top_speed at 0.4, half
        // the top speed leaves 1 - 0.6 * 0.5 = 0.7 of the full angle.
        const float steer_limit = d.max_steer_angle
            * (1.0f + (d.steer_at_top_speed - 1.0f) * clamp(std::abs(speed) / top, 0.0f, 1.0f));
        const float target = steer_in * steer_limit;
        // Limits how far the wheels turn in one step: a steer_speed of 2 rad/s at a step of 0.02 s
        // allows 0.04 rad. The difference is clamped, so the wheels settle on the target without
        // overshooting.
        const float max_turn = d.steer_speed * dt;
        v.steer += clamp(target - v.steer, -max_turn, max_turn);

        int driven = 0;
        for (const WheelDesc& w : d.wheels)
            driven += w.driven ? 1 : 0;
        const int n = car.getNumWheels();
        for (int i = 0; i < n; ++i) {
            const WheelDesc& w = d.wheels[static_cast<std::size_t>(i)];
            // The brake is shared among all wheels but the engine force among the driven ones
            // alone. A total of 4000 N with two driven wheels out of four puts 2000 N on each of
            // the two.
            float wheel_brake = brake / static_cast<float>(n);
            float wheel_engine = w.driven && driven > 0 ? engine / static_cast<float>(driven) : 0.0f;
            // Acts on the wheels that do not steer and cuts their drive. The larger of the two
            // brakes counts, so pulling the handbrake does not weaken the foot brake.
            if (in.handbrake && !w.steered) {
                wheel_engine = 0.0f;
                wheel_brake = std::max(wheel_brake, d.handbrake_force / static_cast<float>(n));
            }
            // Bullet takes the brake as the largest impulse per step.
            car.applyEngineForce(wheel_engine, i);
            car.setBrake(wheel_engine == 0.0f ? wheel_brake * dt : 0.0f, i);
            car.setSteeringValue(w.steered ? v.steer : 0.0f, i);
        }

        // A simple gearbox for the engine sound: the revs climb through each
        // gear's share of the top speed, and rise with throttle at a stop.
        const float f = clamp(std::abs(speed) / top, 0.0f, 1.0f) * static_cast<float>(d.gears);
        const float in_gear = f - std::floor(std::min(f, static_cast<float>(d.gears) - 1e-3f));
        float rpm_target = 0.15f + 0.85f * clamp(in_gear, 0.0f, 1.0f);
        if (std::abs(speed) < top / static_cast<float>(d.gears))
            rpm_target = std::max(rpm_target, 0.15f + 0.5f * std::abs(throttle));
        // Closes a share of the gap in each step, 16 % at a step of 0.02 s. The clamp keeps a long
        // step from going past the target.
        v.rpm += (rpm_target - v.rpm) * clamp(8.0f * dt, 0.0f, 1.0f);
    }

    // Speed along the chassis's own +z axis, negative when rolling backwards. Sideways sliding
    // does not count.
    static float forward_speed(const Vehicle& v)
    {
        const btRigidBody& rb = *v.body->rb;
        const btVector3 fwd = rb.getWorldTransform().getBasis().getColumn(2);
        return fwd.dot(rb.getLinearVelocity());
    }

    // Reads Bullet's contact manifolds after a step and leaves in current one touch per pair of
    // colliders, sorted by pair. Points are first folded within a manifold, then the sort brings
    // together what was split over several.
    void gather_touches()
    {
        current.clear();
        const int n = dispatcher->getNumManifolds();
        for (int m = 0; m < n; ++m) {
            const btPersistentManifold* man = dispatcher->getManifoldByIndexInternal(m);
            const int points = man->getNumContacts();
            // Points of one manifold nearly always name the same two
            // colliders: look them up once per change, and fold each run of
            // points into one touch before sorting.
            int index0 = 0, index1 = 0;
            const Collider* ca = nullptr;
            const Collider* cb = nullptr;
            bool usable = false;
            constexpr std::size_t none = ~std::size_t { 0 };
            std::size_t open = none; // the touch of this manifold's current pair
            for (int p = 0; p < points; ++p) {
                const btManifoldPoint& pt = man->getContactPoint(p);
                if (p == 0 || pt.m_index0 != index0 || pt.m_index1 != index1) {
                    index0 = pt.m_index0;
                    index1 = pt.m_index1;
                    const Collider* x = collider_of(man->getBody0(), index0);
                    const Collider* y = collider_of(man->getBody1(), index1);
                    // The pair filter judges whole objects; here the same rules are applied to the
                    // two colliders found. If the pair does not qualify, its points are skipped
                    // until the indices change.
                    usable = x && y && x != y && x->enabled && y->enabled
                        && (x->trigger || y->trigger || dynamic(x->body) || dynamic(y->body));
                    if (x != ca || y != cb)
                        open = none;
                    ca = x;
                    cb = y;
                }
                if (!usable)
                    continue;
                const bool trigger = ca->trigger || cb->trigger;
                const float depth = pt.getDistance();
                // The distance is negative on overlap. Triggers need the shapes to meet, while a
                // solid pair 5 mm apart still counts as touching.
                if (depth > (trigger ? 0.0f : collision_slop))
                    continue;
                const float impulse = trigger ? 0.0f : pt.getAppliedImpulse();
                if (open != none) {
                    // One entry per pair: the deepest point, the summed impulse.
                    Touch& t = current[open];
                    t.impulse += impulse;
                    if (depth < t.depth) {
                        t.depth = depth;
                        t.point = to_glm((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
                    }
                    continue;
                }
                Touch t;
                const bool swap = cb->id.value < ca->id.value;
                t.a = swap ? cb->id.value : ca->id.value;
                t.b = swap ? ca->id.value : cb->id.value;
                t.ca = swap ? cb : ca;
                t.cb = swap ? ca : cb;
                t.trigger = trigger;
                t.depth = depth;
                t.point = to_glm((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
                t.impulse = impulse;
                open = current.size();
                current.push_back(t);
            }
        }
        std::sort(current.begin(), current.end(), [](const Touch& x, const Touch& y) {
            // Within a pair the deepest touch sorts first, so the folding below keeps its point
            // and depth by keeping the first entry, and has just the impulses to add.
            return x.before(y) || (x.same_pair(y) && x.depth < y.depth);
        });
        // Pairs split over manifolds (compound children) fold the same way.
        std::size_t out = 0;
        // Compacts in place. Touches of one pair with depths -0.02 and -0.01 and impulses 3 and 1
        // end up as one with depth -0.02 and impulse 4.
        for (std::size_t i = 0; i < current.size(); ++i) {
            if (out > 0 && current[out - 1].same_pair(current[i]))
                current[out - 1].impulse += current[i].impulse;
            else
                current[out++] = current[i];
        }
        current.resize(out);
    }

    // Copies the ids and user data into the event, so the event holds no pointers to the records.
    // An exit is built from the previous step's touch, so its point and impulse are the last ones
    // measured.
    void emit(const Touch& t, ContactEvent::Kind trigger_kind, ContactEvent::Kind collision_kind)
    {
        ContactEvent e;
        e.kind = t.trigger ? trigger_kind : collision_kind;
        e.a = ColliderId { t.a };
        e.b = ColliderId { t.b };
        e.user_a = t.ca->user;
        e.body_a = t.ca->body ? t.ca->body->id : BodyId {};
        e.user_b = t.cb->user;
        e.body_b = t.cb->body ? t.cb->body->id : BodyId {};
        e.point = t.point;
        e.impulse = t.impulse;
        events.push_back(e);
    }

    // Walks the previous and the current touches side by side, both sorted by pair. Going from (1,
    // 2), (1, 5) to (1, 5), (2, 3) gives an exit for (1, 2), a stay for (1, 5) and an enter for
    // (2, 3). Events are appended in pair order, which keeps their order repeatable.
    void report()
    {
        using K = ContactEvent::Kind;
        gather_touches();
        std::size_t i = 0, j = 0;
        while (i < touching.size() || j < current.size()) {
            if (j == current.size() || (i < touching.size() && touching[i].before(current[j]))) {
                emit(touching[i++], K::TriggerExit, K::CollisionExit);
            } else if (i == touching.size() || current[j].before(touching[i])) {
                emit(current[j++], K::TriggerEnter, K::CollisionEnter);
            } else {
                emit(current[j], K::TriggerStay, K::CollisionStay);
                ++i;
                ++j;
            }
        }
        // The current touches become the previous ones for the next step. Swapping keeps both
        // buffers' memory in use, and gather_touches clears the old list.
        touching.swap(current);
    }

    std::unique_ptr<btDefaultCollisionConfiguration> config;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    PairFilter filter;
    btEmptyShape empty_shape; // bodies without solid colliders
    // Starts at 1 because a zero id means none.
    std::uint32_t next_id = 1; // shared by all kinds: one counter, never reused
    // Maps, not hash maps: iteration order is part of determinism.
    std::map<std::uint32_t, std::unique_ptr<Body>> bodies;
    std::map<std::uint32_t, std::unique_ptr<Collider>> colliders;
    std::map<std::uint32_t, std::unique_ptr<Vehicle>> vehicles;
    std::vector<Collider*> body_triggers; // triggers on bodies, in the order added
    std::vector<Touch> touching; // after the last step, sorted by pair
    std::vector<Touch> current;
    std::vector<ContactEvent> events;
};

namespace {

Result<void> unknown(const char* what, std::uint32_t id)
{
    return fail("physics: {} {} is unknown", what, id);
}

} // namespace

PhysicsWorld::PhysicsWorld()
    : m_impl(std::make_unique<Impl>())
{
}

PhysicsWorld::~PhysicsWorld() = default;
// The Impl stays where it is on the heap, so pointers into it survive the move. A moved-from world
// has no Impl left; assign to it or destroy it, and call nothing else.
PhysicsWorld::PhysicsWorld(PhysicsWorld&&) noexcept = default;
PhysicsWorld& PhysicsWorld::operator=(PhysicsWorld&&) noexcept = default;

// Does nothing when the value is not finite. Setting it on the Bullet world reaches the bodies
// that are awake; the loop also reaches sleeping ones and wakes them, so that a resting body
// reacts to the new direction. Kinematic bodies pick it up from apply_mass when they are released.
void PhysicsWorld::set_gravity(glm::vec3 g)
{
    if (!finite(g))
        return;
    m_impl->world->setGravity(to_bt(g));
    for (auto& [key, b] : m_impl->bodies)
        if (b->use_gravity && !b->kinematic) {
            b->rb->setGravity(to_bt(g));
            b->rb->activate(true);
        }
}

glm::vec3 PhysicsWorld::gravity() const
{
    return to_glm(m_impl->world->getGravity());
}

// Runs one step in a fixed order: vehicle controls, then trigger poses, then the simulation, then
// contact events. A zero, negative or non-finite dt skips all of it, so no events are produced.
void PhysicsWorld::step(float dt)
{
    if (!finite(dt) || dt <= 0.0f)
        return;
    Impl& w = *m_impl;
    for (auto& [key, v] : w.vehicles) {
        if (v->body->kinematic) // held: only the revs fall back to idle
            v->rpm += (0.15f - v->rpm) * clamp(8.0f * dt, 0.0f, 1.0f);
        else
            w.drive(*v, dt);
    }
    w.sync_triggers();
    // With the fixed step equal to dt and at most one substep, Bullet simulates exactly one step
    // of dt and carries no remainder over.
    w.world->stepSimulation(dt, 1, dt);
    w.report();
}

// Events gather over steps until they are taken, so several steps without a call return together,
// oldest first.
std::vector<ContactEvent> PhysicsWorld::take_events()
{
    return std::exchange(m_impl->events, {});
}

// Swaps buffers with the caller, so passing the same vector in each step reuses its memory. What
// it held before is discarded.
void PhysicsWorld::take_events(std::vector<ContactEvent>& out)
{
    out.clear();
    out.swap(m_impl->events);
}

Result<BodyId> PhysicsWorld::add_body(const BodyDesc& desc)
{
    return m_impl->add_body(desc);
}

Result<void> PhysicsWorld::remove_body(BodyId id)
{
    Body* b = m_impl->find(id);
    if (!b)
        return unknown("body", id.value);
    if (b->vehicle)
        return fail(
            "physics: body {} is the chassis of vehicle {}; remove the vehicle", id.value, b->vehicle.value);
    return m_impl->remove_body(*b);
}

Result<void> PhysicsWorld::set_kinematic(BodyId id, bool on)
{
    Body* b = m_impl->find(id);
    if (!b)
        return unknown("body", id.value);
    // Returning early leaves the velocities of a body already in this state alone, and keeps a
    // vehicle's action from being added or removed twice.
    if (b->kinematic == on)
        return {};
    // A held vehicle is out of the simulation's actions: its wheels would
    // push a body that cannot move (Bullet divides by its zero mass). Its
    // suspension keeps its last state, so a release goes on from there.
    if (b->vehicle)
        if (Vehicle* v = m_impl->find(b->vehicle)) {
            if (on)
                m_impl->world->removeAction(v->vehicle.get());
            else
                m_impl->world->addAction(v->vehicle.get());
        }
    btRigidBody& rb = *b->rb;
    // Velocities are cleared in both directions, so a body starts from rest when it is held and
    // when it is released. The interpolation pose is set to the current one because Bullet derives
    // a kinematic body's velocity from the difference between the two. Re-adding lets the pair
    // rules see the new kind.
    m_impl->readd(*b, [&] {
        b->kinematic = on;
        rb.setLinearVelocity(btVector3(0, 0, 0));
        rb.setAngularVelocity(btVector3(0, 0, 0));
        rb.clearForces();
        rb.setInterpolationWorldTransform(rb.getWorldTransform());
        rb.setInterpolationLinearVelocity(btVector3(0, 0, 0));
        rb.setInterpolationAngularVelocity(btVector3(0, 0, 0));
    });
    return {};
}

Result<void> PhysicsWorld::set_use_gravity(BodyId id, bool on)
{
    Body* b = m_impl->find(id);
    if (!b)
        return unknown("body", id.value);
    b->use_gravity = on;
    m_impl->apply_mass(*b);
    return {};
}

// On a kinematic body the new mass is stored, and Bullet keeps its zero until set_kinematic
// releases the body and runs apply_mass.
Result<void> PhysicsWorld::set_mass(BodyId id, float mass)
{
    Body* b = m_impl->find(id);
    if (!b)
        return unknown("body", id.value);
    if (!finite(mass) || mass <= 0.0f)
        return fail("physics: body mass must be > 0 (got {})", mass);
    b->mass = mass;
    m_impl->apply_mass(*b);
    return {};
}

Result<void> PhysicsWorld::set_drag(BodyId id, float linear, float angular)
{
    Body* b = m_impl->find(id);
    if (!b)
        return unknown("body", id.value);
    if (!finite(linear) || linear < 0.0f || !finite(angular) || angular < 0.0f)
        return fail("physics: body drag must be >= 0 (got {}, {})", linear, angular);
    b->rb->setDamping(std::min(linear, 1.0f), std::min(angular, 1.0f));
    return {};
}

// A teleport: velocities are left as they are, and setting the interpolation pose as well keeps
// Bullet from reading the jump as motion of a kinematic body. The bounds are updated at once so
// that ray casts before the next step find the body in its new place.
Result<void> PhysicsWorld::set_transform(BodyId id, const Pose& pose)
{
    Body* b = m_impl->find(id);
    if (!b)
        return unknown("body", id.value);
    const std::optional<Pose> p = clean(pose);
    if (!p)
        return fail("physics: body {} pose must be finite with a non-zero rotation", id.value);
    const btTransform t = to_bt(*p) * com_offset(*b);
    b->rb->setWorldTransform(t);
    b->rb->setInterpolationWorldTransform(t);
    b->rb->activate(true);
    m_impl->world->updateSingleAabb(b->rb.get());
    return {};
}

Result<void> PhysicsWorld::move_kinematic(BodyId id, const Pose& pose)
{
    Body* b = m_impl->find(id);
    if (!b)
        return unknown("body", id.value);
    if (!b->kinematic)
        return fail("physics: body {} is not kinematic; use set_transform", id.value);
    const std::optional<Pose> p = clean(pose);
    if (!p)
        return fail("physics: body {} pose must be finite with a non-zero rotation", id.value);
    // Unlike set_transform, this leaves the interpolation pose behind. Bullet works out the
    // velocity from the gap during the next step, which lets a moving platform carry or push
    // dynamic bodies: 0.1 m in a step of 0.02 s reads as 5 m/s.
    b->rb->setWorldTransform(to_bt(*p) * com_offset(*b));
    return {};
}

Result<void> PhysicsWorld::set_velocity(BodyId id, glm::vec3 v)
{
    Body* b = m_impl->find(id);
    if (!b)
        return unknown("body", id.value);
    if (!finite(v))
        return fail("physics: body {} velocity must be finite", id.value);
    // A kinematic body ignores the call and still reports success, as its velocity follows from
    // its poses.
    if (!b->kinematic) {
        b->rb->setLinearVelocity(to_bt(v));
        b->rb->activate(true);
    }
    return {};
}

Result<void> PhysicsWorld::set_angular_velocity(BodyId id, glm::vec3 w)
{
    Body* b = m_impl->find(id);
    if (!b)
        return unknown("body", id.value);
    if (!finite(w))
        return fail("physics: body {} angular velocity must be finite", id.value);
    if (!b->kinematic) {
        b->rb->setAngularVelocity(to_bt(w));
        b->rb->activate(true);
    }
    return {};
}

// The force acts during the next step and is then cleared by Bullet, so a lasting push has to be
// added before each step. Kinematic bodies ignore it.
Result<void> PhysicsWorld::add_force(BodyId id, glm::vec3 force, std::optional<glm::vec3> at)
{
    Body* b = m_impl->find(id);
    if (!b)
        return unknown("body", id.value);
    if (!finite(force) || (at && !finite(*at)))
        return fail("physics: body {} force must be finite", id.value);
    if (b->kinematic)
        return {};
    // The point is in world space while Bullet wants the lever arm from the centre of mass, which
    // is the origin of its transform. A force away from that centre also turns the body.
    if (at)
        b->rb->applyForce(to_bt(force), to_bt(*at) - b->rb->getWorldTransform().getOrigin());
    else
        b->rb->applyCentralForce(to_bt(force));
    b->rb->activate(true);
    return {};
}

// Changes the velocity at once, without regard to the step length: 10 N s on a body of 5 kg adds 2
// m/s.
Result<void> PhysicsWorld::add_impulse(BodyId id, glm::vec3 impulse, std::optional<glm::vec3> at)
{
    Body* b = m_impl->find(id);
    if (!b)
        return unknown("body", id.value);
    if (!finite(impulse) || (at && !finite(*at)))
        return fail("physics: body {} impulse must be finite", id.value);
    if (b->kinematic)
        return {};
    if (at)
        b->rb->applyImpulse(to_bt(impulse), to_bt(*at) - b->rb->getWorldTransform().getOrigin());
    else
        b->rb->applyCentralImpulse(to_bt(impulse));
    b->rb->activate(true);
    return {};
}

std::optional<Pose> PhysicsWorld::transform(BodyId id) const
{
    const Body* b = m_impl->find(id);
    if (!b)
        return std::nullopt;
    return body_pose(*b);
}

std::optional<glm::vec3> PhysicsWorld::velocity(BodyId id) const
{
    const Body* b = m_impl->find(id);
    if (!b)
        return std::nullopt;
    return to_glm(b->rb->getLinearVelocity());
}

std::optional<glm::vec3> PhysicsWorld::angular_velocity(BodyId id) const
{
    const Body* b = m_impl->find(id);
    if (!b)
        return std::nullopt;
    return to_glm(b->rb->getAngularVelocity());
}

bool PhysicsWorld::is_kinematic(BodyId id) const
{
    const Body* b = m_impl->find(id);
    return b && b->kinematic;
}

Result<ColliderId> PhysicsWorld::add_collider(const ColliderDesc& desc)
{
    return m_impl->add_collider(desc);
}

Result<void> PhysicsWorld::set_collider_enabled(ColliderId id, bool on)
{
    Collider* c = m_impl->find(id);
    if (!c)
        return unknown("collider", id.value);
    m_impl->set_enabled(*c, on);
    return {};
}

Result<void> PhysicsWorld::remove_collider(ColliderId id)
{
    Collider* c = m_impl->find(id);
    if (!c)
        return unknown("collider", id.value);
    m_impl->destroy_collider(*c);
    return {};
}

Result<void> PhysicsWorld::set_static_transform(ColliderId id, const Pose& pose)
{
    Collider* c = m_impl->find(id);
    if (!c)
        return unknown("collider", id.value);
    if (c->body)
        return fail(
            "physics: collider {} is attached to body {}; move the body", id.value, c->body->id.value);
    const std::optional<Pose> p = clean(pose);
    if (!p)
        return fail("physics: collider {} pose must be finite with a non-zero rotation", id.value);
    // Kept in the record too, because enabling a collider and collider_world read the pose from
    // there. A static collider has an object even while disabled, so the line below needs no test.
    c->pose = *p;
    c->object->setWorldTransform(to_bt(*p));
    if (c->enabled) {
        m_impl->world->updateSingleAabb(c->object.get());
        // A body resting on this collider may be asleep and would not notice that its support has
        // moved.
        for (const Touch& t : m_impl->touching)
            if (t.a == id.value || t.b == id.value)
                if (Collider* other = m_impl->find(ColliderId { t.a == id.value ? t.b : t.a });
                    other && other->body)
                    other->body->rb->activate(true);
    }
    return {};
}

std::optional<Pose> PhysicsWorld::collider_transform(ColliderId id) const
{
    const Collider* c = m_impl->find(id);
    if (!c)
        return std::nullopt;
    return to_pose(collider_world(*c));
}

std::optional<RayHit> PhysicsWorld::raycast(glm::vec3 from, glm::vec3 to, bool ignore_triggers) const
{
    return cast(from, to, ignore_triggers, false);
}

std::optional<RayHit> PhysicsWorld::raycast_static(glm::vec3 from, glm::vec3 to) const
{
    return cast(from, to, true, true);
}

// Returns empty for non-finite ends, a ray of no length and a miss. The hit's collider, body and
// user data stay at their defaults when the object cannot be traced to a collider.
std::optional<RayHit> PhysicsWorld::cast(
    glm::vec3 from, glm::vec3 to, bool ignore_triggers, bool static_only) const
{
    if (!finite(from) || !finite(to) || from == to)
        return std::nullopt;
    RayCallback cb(to_bt(from), to_bt(to), nullptr, ignore_triggers, static_only);
    m_impl->world->rayTest(cb.from, cb.to, cb);
    if (!cb.hasHit())
        return std::nullopt;
    RayHit hit;
    hit.point = to_glm(cb.point);
    hit.normal = to_glm(cb.normal.safeNormalize());
    // The fraction is relative to the ray's own length, so it is scaled back to metres: 0.3 of a
    // 20 m ray is 6 m.
    hit.distance = glm::length(to - from) * cb.m_closestHitFraction;
    if (const Collider* c = collider_of(cb.m_collisionObject, cb.child)) {
        hit.collider = c->id;
        hit.body = c->body ? c->body->id : BodyId {};
        hit.user_data = c->user;
    }
    return hit;
}

// Checks the whole description first, then builds a chassis body, its box collider and the raycast
// vehicle with its wheels. The chassis is an ordinary body with the same user data as its box, but
// belongs to the vehicle from here on, and remove_body refuses it.
Result<VehicleId> PhysicsWorld::add_vehicle(const VehicleDesc& d)
{
    const auto positive = [](float f) { return finite(f) && f > 0.0f; };
    const auto non_negative = [](float f) { return finite(f) && f >= 0.0f; };
    if (!positive(d.mass))
        return fail("physics: vehicle mass must be > 0 (got {})", d.mass);
    if (!finite(d.half_extents) || d.half_extents.x <= 0.0f || d.half_extents.y <= 0.0f
        || d.half_extents.z <= 0.0f)
        return fail("physics: vehicle half_extents must be > 0");
    if (d.wheels.empty())
        return fail("physics: vehicle needs at least one wheel");
    if (!non_negative(d.engine_force) || !non_negative(d.brake_force) || !non_negative(d.handbrake_force))
        return fail("physics: vehicle engine_force, brake_force and handbrake_force must be >= 0");
    if (!non_negative(d.max_steer_angle) || !non_negative(d.steer_speed)
        || !non_negative(d.steer_at_top_speed))
        return fail("physics: vehicle steering values must be >= 0");
    if (!positive(d.top_speed_kmh) || !positive(d.reverse_speed_kmh))
        return fail("physics: vehicle top_speed_kmh and reverse_speed_kmh must be > 0");
    if (d.gears < 1)
        return fail("physics: vehicle gears must be >= 1 (got {})", d.gears);
    for (std::size_t i = 0; i < d.wheels.size(); ++i) {
        const WheelDesc& w = d.wheels[i];
        if (!finite(w.connection) || !positive(w.radius) || !non_negative(w.width)
            || !non_negative(w.suspension_rest_length) || !positive(w.suspension_stiffness)
            || !non_negative(w.suspension_compression) || !non_negative(w.suspension_relaxation)
            || !positive(w.friction_slip) || !non_negative(w.roll_influence))
            return fail(
                "physics: vehicle wheel {} has a bad value (radius and stiffness and friction_slip must "
                "be > 0, the rest >= 0)",
                i);
    }

    Impl& w = *m_impl;
    BodyDesc bd;
    bd.mass = d.mass;
    bd.linear_drag = d.linear_drag;
    bd.angular_drag = d.angular_drag;
    bd.centre_of_mass = d.centre_of_mass;
    bd.user_data = d.user_data;
    auto body_id = w.add_body(bd);
    if (!body_id)
        return tl::unexpected(body_id.error());
    Body& body = *w.find(*body_id);
    // Set before apply_mass, which is what turns the flag into Bullet's activation state.
    body.never_sleep = true;
    w.apply_mass(body);
    auto collider
        = w.add_collider(ColliderDesc { BoxShape { d.half_extents }, false, *body_id, {}, d.user_data });
    // The body already exists at this point, so it is taken out again and a failure leaves no
    // half-built vehicle behind.
    if (!collider) {
        (void)w.remove_body(body);
        return tl::unexpected(collider.error());
    }

    auto v = std::make_unique<Vehicle>();
    v->id = VehicleId { w.next_id++ };
    v->body = &body;
    v->collider = *collider;
    v->desc = d;
    v->raycaster = std::make_unique<WheelRaycaster>(w.world.get(), body.rb.get());
    btRaycastVehicle::btVehicleTuning tuning;
    v->vehicle = std::make_unique<btRaycastVehicle>(tuning, body.rb.get(), v->raycaster.get());
    // Axis numbers for right, up and forward: x, y and z, the frame used for poses. forward_speed
    // reads column 2 for the same reason.
    v->vehicle->setCoordinateSystem(0, 1, 2);
    for (const WheelDesc& wd : d.wheels) {
        tuning.m_suspensionStiffness = wd.suspension_stiffness;
        tuning.m_suspensionCompression = wd.suspension_compression;
        tuning.m_suspensionDamping = wd.suspension_relaxation;
        tuning.m_frictionSlip = wd.friction_slip;
        // Bullet takes the travel in centimetres: a rest length of 0.3 m allows 30 cm.
        tuning.m_maxSuspensionTravelCm = wd.suspension_rest_length * 100.0f;
        // Bullet's default cap (6 kN) cannot carry a heavy vehicle.
        tuning.m_maxSuspensionForce = d.mass * 9.81f * 4.0f;
        // Wheel positions are given in the chassis frame and Bullet wants them from the centre of
        // mass. With that at (0, -0.5, 0), a wheel at (0.8, 0, 1.2) is passed as (0.8, 0.5, 1.2).
        btWheelInfo& info = v->vehicle->addWheel(to_bt(wd.connection - d.centre_of_mass), btVector3(0, -1, 0),
            btVector3(-1, 0, 0), wd.suspension_rest_length, wd.radius, tuning, wd.steered);
        info.m_rollInfluence = wd.roll_influence;
    }
    w.world->addAction(v->vehicle.get());
    body.vehicle = v->id;
    // Gives the wheels a pose right away, so wheel_transform has something to return before the
    // first step.
    for (int i = 0; i < v->vehicle->getNumWheels(); ++i)
        v->vehicle->updateWheelTransform(i, false);
    const VehicleId id = v->id;
    w.vehicles.emplace(id.value, std::move(v));
    return id;
}

Result<void> PhysicsWorld::remove_vehicle(VehicleId id)
{
    Vehicle* v = m_impl->find(id);
    if (!v)
        return unknown("vehicle", id.value);
    // The action leaves the world before the vehicle is destroyed, and the vehicle goes before the
    // body it points to. Clearing body.vehicle ends the body's tie to it.
    m_impl->world->removeAction(v->vehicle.get());
    Body& body = *v->body;
    body.vehicle = {};
    m_impl->vehicles.erase(id.value);
    return m_impl->remove_body(body);
}

Result<void> PhysicsWorld::set_input(VehicleId id, const VehicleInput& input)
{
    Vehicle* v = m_impl->find(id);
    if (!v)
        return unknown("vehicle", id.value);
    v->input = input;
    return {};
}

// Switching off makes drive use a default VehicleInput. The stored input is kept, and set_input
// still updates it, so switching on again resumes with the latest one.
Result<void> PhysicsWorld::set_input_enabled(VehicleId id, bool on)
{
    Vehicle* v = m_impl->find(id);
    if (!v)
        return unknown("vehicle", id.value);
    v->input_enabled = on;
    return {};
}

// Signed: 10 m/s forwards gives 36 and the same speed in reverse -36. An unknown vehicle reads as
// 0.
float PhysicsWorld::speed_kmh(VehicleId id) const
{
    const Vehicle* v = m_impl->find(id);
    return v ? Impl::forward_speed(*v) * 3.6f : 0.0f;
}

float PhysicsWorld::engine_rpm_fraction(VehicleId id) const
{
    const Vehicle* v = m_impl->find(id);
    return v ? clamp(v->rpm, 0.0f, 1.0f) : 0.0f;
}

std::optional<Pose> PhysicsWorld::chassis_transform(VehicleId id) const
{
    const Vehicle* v = m_impl->find(id);
    if (!v)
        return std::nullopt;
    return body_pose(*v->body);
}

std::optional<Pose> PhysicsWorld::wheel_transform(VehicleId id, std::size_t wheel) const
{
    const Vehicle* v = m_impl->find(id);
    if (!v || wheel >= static_cast<std::size_t>(v->vehicle->getNumWheels()))
        return std::nullopt;
    return to_pose(v->vehicle->getWheelInfo(static_cast<int>(wheel)).m_worldTransform);
}

// Puts the vehicle at rest at a new pose. A pose that set_transform refuses returns before
// anything has changed. Steering and revs are cleared in the record as well as in Bullet, since
// drive would otherwise carry on from the old wheel angle. The stored input is kept and acts again
// in the next step.
Result<void> PhysicsWorld::reset(VehicleId id, const Pose& pose)
{
    Vehicle* v = m_impl->find(id);
    if (!v)
        return unknown("vehicle", id.value);
    if (auto ok = set_transform(v->body->id, pose); !ok)
        return ok;
    btRigidBody& rb = *v->body->rb;
    rb.setLinearVelocity(btVector3(0, 0, 0));
    rb.setAngularVelocity(btVector3(0, 0, 0));
    rb.clearForces();
    v->steer = 0.0f;
    v->rpm = 0.0f;
    btRaycastVehicle& car = *v->vehicle;
    car.resetSuspension();
    for (int i = 0; i < car.getNumWheels(); ++i) {
        car.setSteeringValue(0.0f, i);
        // Refreshes the wheel poses now, so wheel_transform does not show the old place until the
        // next step.
        car.updateWheelTransform(i, false);
    }
    return {};
}

// Reports what the wheel rays found when they were last cast, so a pose set since then shows after
// the next step. add_vehicle demands at least one wheel, so the loop cannot succeed on an empty
// list.
bool PhysicsWorld::all_wheels_on_ground(VehicleId id) const
{
    const Vehicle* v = m_impl->find(id);
    if (!v)
        return false;
    for (int i = 0; i < v->vehicle->getNumWheels(); ++i)
        if (!v->vehicle->getWheelInfo(i).m_raycastInfo.m_isInContact)
            return false;
    return true;
}

BodyId PhysicsWorld::vehicle_body(VehicleId id) const
{
    const Vehicle* v = m_impl->find(id);
    return v ? v->body->id : BodyId {};
}

ColliderId PhysicsWorld::vehicle_collider(VehicleId id) const
{
    const Vehicle* v = m_impl->find(id);
    return v ? v->collider : ColliderId {};
}

btDiscreteDynamicsWorld& PhysicsWorld::native()
{
    return *m_impl->world;
}

} // namespace engine::physics

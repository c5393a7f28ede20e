// src/platform/physics/components.cpp
#include "platform/physics/components.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/physics_system.h"

namespace engine::physics {
namespace {

std::string positive(const float& v)
{
    // The isfinite test is needed for infinity, which would pass v > 0; NaN fails both.
    return std::isfinite(v) && v > 0.0f ? std::string() : fmt::format("must be > 0 (got {})", v);
}
std::string not_negative(const float& v)
{
    return std::isfinite(v) && v >= 0.0f ? std::string() : fmt::format("must be >= 0 (got {})", v);
}
template <int N> std::string all_positive(const glm::vec<N, float, glm::defaultp>& v)
{
    for (int i = 0; i < N; ++i)
        if (!std::isfinite(v[i]) || v[i] <= 0.0f)
            return fmt::format("every size must be > 0 (got {} on axis {})", v[i], "xyz"[i]);
    return {};
}
std::string finite_vector(const Vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) ? std::string() : "must be finite";
}

// Goes through the object's world, which is how the enable hooks find the system. The other
// methods use the id in m_system instead.
PhysicsSystem* system_for(const Component& c)
{
    return PhysicsSystem::of(c.object().world());
}

} // namespace

// ---- RigidBody -------------------------------------------------------------------

void RigidBody::reflect(ClassBuilder<RigidBody>& c)
{
    // Properties go through the setters, so a change also reaches a body that already exists. The
    // freezeRotation entries are plain fields, and writing one calls nothing here.
    c.property("mass", &RigidBody::get_mass, &RigidBody::set_mass, positive)
        .property("drag", &RigidBody::get_drag, &RigidBody::set_drag, not_negative)
        .property("angularDrag", &RigidBody::get_angular_drag, &RigidBody::set_angular_drag, not_negative)
        .property("useGravity", &RigidBody::use_gravity, &RigidBody::set_use_gravity)
        .property("isKinematic", &RigidBody::is_kinematic, &RigidBody::set_kinematic)
        .field("freezeRotation", &RigidBody::freezeRotation)
        .field("freezeRotationX", &RigidBody::freezeRotationX)
        .field("freezeRotationY", &RigidBody::freezeRotationY)
        .field("freezeRotationZ", &RigidBody::freezeRotationZ)
        .property("velocity", &RigidBody::velocity, &RigidBody::set_velocity, finite_vector);
}

void RigidBody::set_mass(float kg)
{
    if (!std::isfinite(kg) || kg <= 0.0f)
        script_error("RigidBody.mass must be > 0 kg (got {})", kg);
    // The component keeps the value whether or not a body exists; the physics call below only
    // brings a live body into line. The other setters follow the same pattern.
    mass = kg;
    if (PhysicsSystem* s = PhysicsSystem::find(m_system.value); s && m_body.value)
        (void)s->physics().set_mass(m_body.value, kg);
}

void RigidBody::set_drag(float d)
{
    if (!std::isfinite(d) || d < 0.0f)
        script_error("RigidBody.drag must be >= 0 (got {})", d);
    drag = d;
    apply_drag();
}

void RigidBody::set_angular_drag(float d)
{
    if (!std::isfinite(d) || d < 0.0f)
        script_error("RigidBody.angularDrag must be >= 0 (got {})", d);
    angularDrag = d;
    apply_drag();
}

// The physics call takes both drags together, so either setter sends the pair, and the one that
// did not change goes along with its stored value.
void RigidBody::apply_drag()
{
    if (PhysicsSystem* s = PhysicsSystem::find(m_system.value); s && m_body.value)
        (void)s->physics().set_drag(m_body.value, drag, angularDrag);
}

void RigidBody::set_kinematic(bool on)
{
    m_kinematic = on;
    if (PhysicsSystem* s = PhysicsSystem::find(m_system.value); s && m_body.value) {
        (void)s->physics().set_kinematic(m_body.value, on);
        // Only a switch made on a live body clears the stored velocity. One set before the body
        // exists survives a call to set_kinematic.
        m_velocity = Vec3(0.0f);
    }
}

void RigidBody::set_use_gravity(bool on)
{
    m_use_gravity = on;
    if (PhysicsSystem* s = PhysicsSystem::find(m_system.value); s && m_body.value)
        (void)s->physics().set_use_gravity(m_body.value, on);
}

Vec3 RigidBody::velocity() const
{
    // A live body's own velocity wins over the stored one. If the physics cannot give it, the
    // answer is zero, not m_velocity.
    if (const PhysicsSystem* s = PhysicsSystem::find(m_system.value); s && m_body.value)
        return s->physics().velocity(m_body.value).value_or(Vec3(0.0f));
    return m_velocity;
}

void RigidBody::set_velocity(Vec3 v)
{
    m_velocity = v;
    if (PhysicsSystem* s = PhysicsSystem::find(m_system.value); s && m_body.value)
        (void)s->physics().set_velocity(m_body.value, v);
}

void RigidBody::add_force(Vec3 force)
{
    // Unlike a velocity, a force is not stored: without a live body it is dropped, and enabling
    // the component later does not bring it back. Impulses behave the same way.
    if (PhysicsSystem* s = PhysicsSystem::find(m_system.value); s && m_body.value)
        (void)s->physics().add_force(m_body.value, force);
}

void RigidBody::add_impulse(Vec3 impulse)
{
    if (PhysicsSystem* s = PhysicsSystem::find(m_system.value); s && m_body.value)
        (void)s->physics().add_impulse(m_body.value, impulse);
}

void RigidBody::on_enable()
{
    if (PhysicsSystem* s = system_for(*this))
        s->add_body(*this);
}

void RigidBody::on_disable()
{
    // The system is told first, while m_body and m_system still hold their values. Once they are
    // cleared, the setters only store and velocity() answers from m_velocity.
    if (PhysicsSystem* s = PhysicsSystem::find(m_system.value))
        s->remove_body(*this);
    m_body.value = {};
    m_system.value = 0;
}

// ---- colliders -------------------------------------------------------------------

void Collider::reflect(ClassBuilder<Collider>& c)
{
    c.field("isTrigger", &Collider::isTrigger).field("center", &Collider::center, finite_vector);
}

void Collider::on_enable()
{
    if (PhysicsSystem* s = system_for(*this))
        s->add_collider(*this);
}

void Collider::on_disable()
{
    // Same order as for a body: the collider is removed before its ids are cleared.
    if (PhysicsSystem* s = PhysicsSystem::find(m_system.value))
        s->remove_collider(*this);
    m_id.value = {};
    m_system.value = 0;
}

void BoxCollider::reflect(ClassBuilder<BoxCollider>& c)
{
    c.field("size", &BoxCollider::size, all_positive<3>);
}

Shape BoxCollider::shape(Vec3 scale) const
{
    // BoxShape gets half extents: size (2, 1, 4) at scale (1, 2, 1) gives (1, 1, 2).
    return BoxShape { size * scale * 0.5f };
}

void SphereCollider::reflect(ClassBuilder<SphereCollider>& c)
{
    c.field("radius", &SphereCollider::radius, positive);
}

Shape SphereCollider::shape(Vec3 scale) const
{
    // A sphere cannot stretch by axis, so the largest scale wins: radius 0.5 at scale (1, 3, 2)
    // becomes 1.5.
    return SphereShape { radius * std::max({ scale.x, scale.y, scale.z }) };
}

void CapsuleCollider::reflect(ClassBuilder<CapsuleCollider>& c)
{
    // A height of 0 is accepted, a radius of 0 is not.
    c.field("radius", &CapsuleCollider::radius, positive)
        .field("height", &CapsuleCollider::height, not_negative)
        .field("direction", &CapsuleCollider::direction, [](const int& d) {
            return d >= 0 && d <= 2 ? std::string()
                                    : fmt::format("must be 0 (x), 1 (y) or 2 (z) (got {})", d);
        });
}

Shape CapsuleCollider::shape(Vec3 scale) const
{
    // Keeps scale[axis] within its three components even if direction holds a value that the check
    // in reflect would refuse.
    const int axis = std::clamp(direction, 0, 2);
    float across = 0.0f;
    for (int i = 0; i < 3; ++i)
        if (i != axis)
            across = std::max(across, scale[i]);
    // The radius grows with the larger of the two scales across the axis, the height with the
    // scale along it. Radius 0.5 and height 2 along y at scale (1, 3, 2) give radius 1 and height
    // 6.
    return CapsuleShape { radius * across, height * scale[axis], axis };
}

void MeshCollider::reflect(ClassBuilder<MeshCollider>& c)
{
    c.field("size", &MeshCollider::size, all_positive<2>)
        .field("vertices", &MeshCollider::vertices)
        .field("triangles", &MeshCollider::triangles,
            [](const List<int>& t) {
                // An empty list passes, as 0 divides by 3.
                if (t.size() % 3 != 0)
                    return fmt::format("needs three vertex indices per triangle (got {})", t.size());
                for (const int i : t)
                    if (i < 0)
                        return fmt::format("vertex index {} is negative", i);
                return std::string();
            })
        .field("convex", &MeshCollider::convex);
}

Shape MeshCollider::shape(Vec3 scale) const
{
    // A hull is built from the points alone, so triangles and size play no part in it.
    if (convex) {
        ConvexShape hull;
        for (const Vec3& v : vertices)
            hull.points.push_back(v * scale);
        return hull;
    }
    MeshShape m;
    // Without vertices the shape is a flat rectangle at y = 0, with size.y running along z: size
    // (10, 4) spans x from -5 to 5 and z from -2 to 2. Both triangles are wound so that their
    // right-hand normal points to +y; swapping two indices would turn one over.
    if (vertices.empty()) {
        const float hx = size.x * 0.5f, hz = size.y * 0.5f;
        m.vertices = { { -hx, 0, -hz }, { hx, 0, -hz }, { hx, 0, hz }, { -hx, 0, hz } };
        m.indices = { 0, 2, 1, 0, 3, 2 };
    } else {
        m.vertices.assign(vertices.begin(), vertices.end());
        // A negative index cast straight to unsigned would become huge, -1 turning into
        // 4294967295, so it is raised to 0 first.
        for (const int i : triangles)
            m.indices.push_back(static_cast<std::uint32_t>(std::max(i, 0)));
    }
    // Runs for the rectangle and the given vertices alike, so the shape leaves here with the scale
    // already in its points.
    for (glm::vec3& v : m.vertices)
        v *= scale;
    return m;
}

} // namespace engine::physics

/*
 * Carries an object round a centre in two steps a frame: rotate_around swings it about the axis,
 * then its distance is eased towards the radius. The swing comes first because the point to ease
 * to is taken along the new direction from the centre.
 */
#include "presentation/CameraRotating.h"

#include "platform/core/world.h"
#include "presentation/OrbitMovement.h"

namespace game {

void rotate_around(engine::Object& o, engine::Vec3 point, engine::Vec3 axis, float degrees)
{
    const float length = glm::length(axis);
    // Written as "not greater" so that a NaN length returns as well as a near-zero one, before the
    // division below.
    if (!(length > 0.00001f))
        return;
    const engine::Quat q = glm::angleAxis(glm::radians(degrees), axis / length);
    auto& t = o.transform();
    // Only the offset from the point is turned, which keeps the distance. Normalizing the rotation
    // stops rounding errors from building up over many frames.
    t.set_position(point + q * (t.position() - point));
    t.set_rotation(glm::normalize(q * t.rotation()));
}

void CameraRotating::reflect(engine::ClassBuilder<CameraRotating>& c)
{
    c.field("center", &CameraRotating::center)
        .field("axis", &CameraRotating::axis)
        .field("desiredPosition", &CameraRotating::desiredPosition)
        .field("radius", &CameraRotating::radius)
        .field("radiusSpeed", &CameraRotating::radiusSpeed)
        .field("rotationSpeed", &CameraRotating::rotationSpeed)
        .static_field("currentPos", &CameraRotating::currentPos);
}

void CameraRotating::on_start()
{
    if (const engine::Object* c = center.get())
        place_on_sphere(object(), c->transform().position(), radius);
}

void CameraRotating::on_frame()
{
    const engine::Object* c = center.get();
    if (!c)
        return;
    const float dt = world().time().delta;
    const engine::Vec3 middle = c->transform().position();
    rotate_around(object(), middle, axis, rotationSpeed * dt);
    auto& t = object().transform();
    // An object exactly at the centre has no direction, so its target is the centre itself and it
    // stays there.
    desiredPosition = middle + direction_or_zero(middle, t.position()) * radius;
    // Straight towards the circle, at most radiusSpeed x dt this frame.
    const engine::Vec3 to_go = desiredPosition - t.position();
    const float gap = glm::length(to_go);
    const float step = radiusSpeed * dt;
    // With a gap of 0.3 and a step of 0.01 it moves 0.01 closer. Once the gap is within the step
    // it lands on the point, which avoids overshooting and dividing by a gap of 0.
    t.set_position(gap <= step ? desiredPosition : t.position() + to_go / gap * step);
}

} // namespace game

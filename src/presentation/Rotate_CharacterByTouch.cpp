/*
 * Turns an object by the first touch's sideways travel, one frame at a time. on_frame takes the
 * touch from the world's input and, when a centre is set, calls face first, which gets its
 * direction from direction_or_zero.
 */
#include "presentation/Rotate_CharacterByTouch.h"

#include "platform/core/world.h"
#include "presentation/OrbitMovement.h"

namespace game {

void face(engine::Object& o, engine::Vec3 point)
{
    auto& t = o.transform();
    const engine::Vec3 d = direction_or_zero(t.position(), point);
    const engine::Vec3 up(0, 1, 0);
    // A zero direction, or one parallel to up, leaves no sideways axis to build a rotation from,
    // so the object keeps the one it has.
    if (glm::length(glm::cross(d, up)) < 0.00001f)
        return;
    t.set_rotation(glm::quatLookAtLH(d, up));
}

void Rotate_CharacterByTouch::reflect(engine::ClassBuilder<Rotate_CharacterByTouch>& c)
{
    c.field("rotationY", &Rotate_CharacterByTouch::rotationY)
        .field("center", &Rotate_CharacterByTouch::center)
        .field("rotationSpeed", &Rotate_CharacterByTouch::rotationSpeed);
}

void Rotate_CharacterByTouch::on_frame()
{
    const auto& touches = world().input().touches;
    if (touches.empty())
        return;
    touch = touches.front();
    if (touch.phase != engine::TouchPhase::Moved)
        return;
    if (const engine::Object* c = center.get())
        face(object(), c->transform().position());
    rotationY = engine::quat_from_euler({ 0, -rotationSpeed * touch.delta.x, 0 });
    auto& t = object().transform();
    // Multiplying on the left turns about the world's vertical rather than the object's own;
    // normalizing stops rounding errors building up.
    t.set_rotation(glm::normalize(rotationY * t.rotation()));
}

} // namespace game

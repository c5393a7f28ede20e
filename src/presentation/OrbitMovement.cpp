/*
 * Orbits an object round a target by touch drags that go on as a fling. Each late frame adds the
 * touch field's movement to two velocities and those to two angles, builds the rotation and
 * position from the angles, then lets the velocities decay. Angles and velocities are the state
 * that carries over: with a target set, the transform is rewritten from them, so a pose set
 * elsewhere does not last. The two free functions also serve CameraRotating.
 */
#include "presentation/OrbitMovement.h"

#include <algorithm>
#include <cmath>

#include "platform/core/world.h"
#include "platform/physics/components.h"
#include "presentation/FixedTouchField.h"

namespace game {
namespace {

std::string not_negative(const float& v)
{
    // Zero passes: k in on_late_frame is then 0 and a fling does not slow down.
    return std::isfinite(v) && v >= 0.0f ? std::string() : fmt::format("must be >= 0 (got {})", v);
}

// An euler angle of [0, 360) as the signed angle it stands for.
float signed_angle(float degrees)
{
    // 180 stays as it is, and 181 becomes -179.
    return degrees > 180.0f ? degrees - 360.0f : degrees;
}

} // namespace

engine::Vec3 direction_or_zero(engine::Vec3 from, engine::Vec3 to)
{
    const engine::Vec3 d = to - from;
    const float length = glm::length(d);
    // Points closer than 0.00001 give the zero vector instead of a division by almost nothing.
    return length > 0.00001f ? d / length : engine::Vec3(0);
}

// Keeps the direction from the centre and changes only the distance: with the centre at the
// origin, (0, 3, 4) at radius 10 becomes (0, 6, 8). An object at the centre stays there.
void place_on_sphere(engine::Object& o, engine::Vec3 centre, float radius)
{
    auto& t = o.transform();
    t.set_position(centre + direction_or_zero(centre, t.position()) * radius);
}

// Takes off one turn at most, then holds the result to the limits: 370 becomes 10 and -370 becomes
// -10, while exactly 360 is not wrapped. It needs min no greater than max, which the content check
// in reflect tests.
float OrbitMovement::ClampAngle(float angle, float min, float max)
{
    if (angle < -360.0f)
        angle += 360.0f;
    if (angle > 360.0f)
        angle -= 360.0f;
    if (angle < min)
        return min;
    if (angle > max)
        return max;
    return angle;
}

void OrbitMovement::reflect(engine::ClassBuilder<OrbitMovement>& c)
{
    c.field("target", &OrbitMovement::target)
        .field("distance", &OrbitMovement::distance)
        .field("xSpeed", &OrbitMovement::xSpeed)
        .field("ySpeed", &OrbitMovement::ySpeed)
        .field("yMinLimit", &OrbitMovement::yMinLimit)
        .field("yMaxLimit", &OrbitMovement::yMaxLimit)
        .field("smoothTime", &OrbitMovement::smoothTime, not_negative)
        .field("rotationYAxis", &OrbitMovement::rotationYAxis)
        .field("rotationXAxis", &OrbitMovement::rotationXAxis)
        .field("velocityX", &OrbitMovement::velocityX)
        .field("velocityY", &OrbitMovement::velocityY)
        .field("xpos", &OrbitMovement::xpos)
        .field("ypos", &OrbitMovement::ypos)
        .field("radius", &OrbitMovement::radius)
        .field("distanceMin", &OrbitMovement::distanceMin)
        .field("distanceMax", &OrbitMovement::distanceMax)
        .field("axis", &OrbitMovement::axis)
        .field("desiredPosition", &OrbitMovement::desiredPosition)
        .field("radiusSpeed", &OrbitMovement::radiusSpeed)
        .field("rotationSpeed", &OrbitMovement::rotationSpeed)
        .static_field("instance", &OrbitMovement::instance)
        .static_field("HorizontalInput", &OrbitMovement::HorizontalInput)
        .static_field("currentPos", &OrbitMovement::currentPos)
        .check_content([](const OrbitMovement& o, std::vector<engine::ContentIssue>& out) {
            // Equal limits pass; they hold the pitch at one value.
            if (o.yMinLimit > o.yMaxLimit)
                out.push_back({ "yMinLimit",
                    fmt::format("is above yMaxLimit ({} > {}): the pitch would have no room", o.yMinLimit,
                        o.yMaxLimit) });
        });
}

void OrbitMovement::on_start()
{
    // Moves the object without turning it, so the angles read below are still those of its own
    // rotation.
    if (engine::Object* t = target.get())
        place_on_sphere(object(), t->transform().position(), radius);
    const engine::Vec3 euler = object().transform().euler_angles();
    rotationYAxis = euler.y;
    // A camera pitched a little up reads 350 degrees: that is -10, not a
    // pitch to clamp down to the upper limit.
    rotationXAxis = signed_angle(euler.x);
    // Keeps physics from turning an object whose rotation is set by on_late_frame.
    if (auto* body = get_component<engine::physics::RigidBody>())
        body->freezeRotation = true;
}

void OrbitMovement::on_late_frame()
{
    engine::Object* t = target.get();
    if (!t)
        return;
    // Without a touch field in the scene there is no drag; the fling still dies away.
    engine::Vec2 drag(0);
    if (const FixedTouchField* field = FixedTouchField::instance.get())
        drag = field->TouchDist;
    // The drag is already a movement per frame, so no frame time comes in: at xSpeed 5, a drag of
    // 10 pixels adds 1 degree per frame to the velocity.
    velocityX += xSpeed * drag.x * 0.02f;
    velocityY += ySpeed * drag.y * 0.02f;
    rotationYAxis += velocityX;
    rotationXAxis -= velocityY;
    // The clamped value is stored back, so the pitch does not pile up beyond a limit and have to
    // be unwound.
    rotationXAxis = ClampAngle(rotationXAxis, yMinLimit, yMaxLimit);
    const engine::Quat rotation = engine::quat_from_euler({ rotationXAxis, rotationYAxis, 0 });
    auto& me = object().transform();
    me.set_rotation(rotation);
    // The offset turns with the object: with xpos and ypos at 0, the target lies `distance` ahead
    // along its own +z, whatever the angles.
    me.set_position(rotation * engine::Vec3(xpos, ypos, -distance) + t->transform().position());
    // A frame of 0.02 s and a smoothTime of 5 give 0.1, so a velocity of 10 falls to 9. The cap of
    // 1 keeps a long frame from carrying the velocity past 0 and reversing the fling.
    const float k = std::clamp(world().time().delta * smoothTime, 0.0f, 1.0f);
    velocityX += (0.0f - velocityX) * k;
    velocityY += (0.0f - velocityY) * k;
}

} // namespace game

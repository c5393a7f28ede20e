/*
 * Turns an object by fixed angles each frame unless a light is red. With is_tyre_off the angles
 * are saved on activation, zeroed by off_me after wait_time and put back on deactivation.
 */
#include "gameplay/rotating.h"

#include "state/GameManager1.h"

namespace game {

void rotating::reflect(engine::ClassBuilder<rotating>& c)
{
    c.field("xAngle", &rotating::xAngle)
        .field("yAngle", &rotating::yAngle)
        .field("zAngle", &rotating::zAngle)
        .field("is_self", &rotating::is_self)
        .field("is_tyre_off", &rotating::is_tyre_off)
        .field("wait_time", &rotating::wait_time)
        .field("x", &rotating::x)
        .field("y", &rotating::y)
        .field("z", &rotating::z)
        .operation("off_me", &rotating::off_me);
}

void rotating::on_enable()
{
    if (!is_tyre_off)
        return;
    x = xAngle;
    y = yAngle;
    z = zAngle;
    invoke("off_me", wait_time);
}

void rotating::on_disable()
{
    if (!is_tyre_off)
        return;
    // Without this the next activation would save the zeros left by off_me and the part would not
    // spin again.
    xAngle = x;
    yAngle = y;
    zAngle = z;
}

void rotating::off_me()
{
    if (!is_tyre_off)
        return;
    xAngle = yAngle = zAngle = 0.0f;
}

void rotating::on_frame()
{
    if (GameManager1::is_light_red)
        return;
    engine::Transform& t = object().transform();
    const engine::Quat turn = engine::quat_from_euler({ xAngle, yAngle, zAngle });
    // Multiplying the turn on the right applies it about the object's own axes, on the left about
    // the world's.
    if (is_self)
        t.local_rotation = t.local_rotation * turn;
    else
        t.set_rotation(turn * t.rotation());
}

} // namespace game

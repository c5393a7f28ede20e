/*
 * Turns the object by the first touch in the input's list. When that touch begins, its point and
 * the current angles are stored; each move works the angles out anew from those, so the result
 * depends on where the finger is and not on the number of frames it took.
 */
#include "presentation/CamMovement.h"

#include "platform/core/world.h"
#include "presentation/FixedTouchField.h"

namespace game {

void CamMovement::reflect(engine::ClassBuilder<CamMovement>& c)
{
    c.field("firstpoint", &CamMovement::firstpoint)
        .field("secondpoint", &CamMovement::secondpoint)
        .field("xAngle", &CamMovement::xAngle)
        .field("yAngle", &CamMovement::yAngle)
        .field("xAngTemp", &CamMovement::xAngTemp)
        .field("yAngTemp", &CamMovement::yAngTemp);
}

void CamMovement::on_start()
{
    // Angles and transform are zeroed together, since the first drag starts from the angles and
    // not from the transform.
    xAngle = yAngle = 0.0f;
    object().transform().set_euler_angles({ 0, 0, 0 });
}

void CamMovement::on_frame()
{
    const auto& input = world().input();
    if (input.touches.empty())
        return;
    const engine::Touch& touch = input.touches.front();
    const engine::Vec2 at = screen_up(world(), touch.position);
    if (touch.phase == engine::TouchPhase::Began) {
        firstpoint = { at.x, at.y, 0 };
        xAngTemp = xAngle;
        yAngTemp = yAngle;
    }
    const engine::Vec2 screen = input.screen_size;
    if (touch.phase == engine::TouchPhase::Moved && screen.x > 0 && screen.y > 0) {
        secondpoint = { at.x, at.y, 0 };
        // On a screen 1000 wide, 250 pixels to the right add 45 degrees of yaw. The size test
        // above keeps these divisions from a zero.
        xAngle = xAngTemp + (secondpoint.x - firstpoint.x) * 180.0f / screen.x;
        yAngle = yAngTemp + (secondpoint.y - firstpoint.y) * -90.0f / screen.y;
        object().transform().set_euler_angles({ yAngle, xAngle, 0 });
    }
}

} // namespace game

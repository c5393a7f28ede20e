/*
 * Counts held pointers and runs the bindings only on the steps from 0 to 1 and from 1 to 0.
 */
#include "platform/ui/touch_area.h"

namespace engine::ui {

void TouchArea::pointer_down(World& world, const PointerInfo&)
{
    if (m_pointers.value++ == 0)
        invoke_bindings(world, onDown);
}

void TouchArea::pointer_up(World& world, const PointerInfo&)
{
    // on_disable can zero the count while fingers are down; a later release must not take it to
    // -1, where the next press would skip onDown.
    if (m_pointers.value == 0)
        return;
    if (--m_pointers.value == 0)
        invoke_bindings(world, onUp);
}

void TouchArea::reflect(ClassBuilder<TouchArea>& c)
{
    c.field("onDown", &TouchArea::onDown)
        .field("onUp", &TouchArea::onUp)
        .field("pressedScale", static_cast<float TouchArea::*>(&TouchArea::pressedScale), scale_range);
}

} // namespace engine::ui

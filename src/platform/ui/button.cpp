/*
 * Picks a button's tint from its state, takes released pointers off the held count and registers
 * its fields with their checks.
 */
#include "platform/ui/button.h"

namespace engine::ui {

std::string scale_range(const float& v)
{
    return v > 0 && v <= 2 ? std::string() : fmt::format("{} is outside 0 (excluded) .. 2", v);
}

Color Button::tint() const
{
    // Tested first, so a button switched off while held shows the disabled colour.
    if (!interactable)
        return disabledColor;
    return is_pressed() ? pressedColor : normalColor;
}

void Button::pointer_up(World&, const PointerInfo&)
{
    // on_disable may have zeroed the count during a press; going below 0 would hide the next
    // press.
    if (m_held.value > 0)
        --m_held.value;
}

void Button::reflect(ClassBuilder<Button>& c)
{
    c.field("interactable", &Button::interactable)
        .field("normalColor", &Button::normalColor)
        .field("pressedColor", &Button::pressedColor)
        .field("disabledColor", &Button::disabledColor)
        .field("pressedScale", static_cast<float Button::*>(&Button::pressedScale), scale_range)
        .field("onClick", &Button::onClick);
}

} // namespace engine::ui

#include "platform/ui/button.h"

namespace engine::ui {

Color Button::tint() const
{
    if (!interactable)
        return disabledColor;
    return is_pressed() ? pressedColor : normalColor;
}

void Button::pointer_up(World&, const PointerInfo&)
{
    if (m_held.value > 0)
        --m_held.value;
}

void Button::reflect(ClassBuilder<Button>& c)
{
    c.field("interactable", &Button::interactable)
        .field("normalColor", &Button::normalColor)
        .field("pressedColor", &Button::pressedColor)
        .field("disabledColor", &Button::disabledColor)
        .field("onClick", &Button::onClick);
}

} // namespace engine::ui

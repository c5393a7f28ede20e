/*
 * Copies the state of the on-screen buttons and wheel into the vehicle input each frame, doing
 * nothing when no input is found.
 */
#include "platform/ui/kit_touch_input.h"

#include <utility>

namespace engine::ui {

void KitTouchInput::on_frame()
{
    physics::MobileInput* m = kit ? kit.get() : world().find_first<physics::MobileInput>();
    if (!m)
        return;
    const std::pair<const char*, const Ref<TouchArea>*> buttons[] = { { "left", &left }, { "right", &right },
        { "throttle", &throttle }, { "brake", &brake }, { "handbrake", &handbrake } };
    // A button hidden or disabled while held counts as released.
    for (const auto& [name, area] : buttons)
        if (const TouchArea* a = area->get())
            m->set_touch_button(name, a->is_pressed() && a->is_active_and_enabled());
    // An inactive wheel sends 0, so its last steer is not held.
    if (const SteeringWheel* w = wheel.get())
        m->set_wheel(w->is_active_and_enabled() ? w->value() : 0.0f);
}

} // namespace engine::ui

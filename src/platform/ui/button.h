// src/platform/ui/button.h
#pragma once

#include "platform/core/binding.h"
#include "platform/ui/pointer_target.h"

namespace engine::ui {

// A press-and-release target. A click (press and release on this button by
// the same pointer) runs onClick in order. Its tint colours the Image and
// Text on its own object: pressed while held, dimmed while not interactable;
// while held it is also drawn at pressedScale.
class Button final : public PointerTarget {
public:
    bool interactable = true;
    Color normalColor;
    Color pressedColor { 0.78f, 0.78f, 0.78f, 1.0f };
    Color disabledColor { 0.78f, 0.78f, 0.78f, 0.5f };
    List<Binding> onClick;

    bool is_interactable() const override { return interactable; }
    bool is_pressed() const { return m_held.value > 0; }
    Color tint() const;

    static void reflect(ClassBuilder<Button>& c);

private:
    bool shows_pressed() const override { return is_pressed() && interactable; }
    void on_disable() override { m_held.value = 0; }
    void pointer_down(World&, const PointerInfo&) override { ++m_held.value; }
    void pointer_up(World&, const PointerInfo&) override;
    void click(World& world) override { invoke_bindings(world, onClick); }

    Fresh<int> m_held; // pointers holding it down
};

} // namespace engine::ui

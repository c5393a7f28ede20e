// src/platform/ui/touch_area.h
#pragma once

#include "platform/core/binding.h"
#include "platform/ui/pointer_target.h"

namespace engine::ui {

// A hold target for on-screen pedals and arrows: pressed while any pointer
// that went down on it is still down, wherever it has moved. onDown runs when
// the first pointer presses it, onUp when the last one lifts. Hidden while
// held, it reads released at once (without onUp). While held it is drawn at
// pressedScale.
class TouchArea final : public PointerTarget {
public:
    List<Binding> onDown;
    List<Binding> onUp;

    bool is_pressed() const { return m_pointers.value > 0; }

    static void reflect(ClassBuilder<TouchArea>& c);

private:
    bool shows_pressed() const override { return is_pressed(); }
    void on_disable() override { m_pointers.value = 0; }
    void pointer_down(World& world, const PointerInfo&) override;
    void pointer_up(World& world, const PointerInfo&) override;

    Fresh<int> m_pointers;
};

} // namespace engine::ui

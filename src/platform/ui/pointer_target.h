// src/platform/ui/pointer_target.h
#pragma once

#include <algorithm>

#include "platform/core/object.h"
#include "platform/core/world.h"

namespace engine::ui {

// Runtime state that a copied widget (an instantiated template) starts
// without: a copy holds a fresh value, never the source's presses.
template <class T> struct Fresh {
    T value {};
    Fresh() = default;
    Fresh(const Fresh&) { }
};

// One pointer's event as a widget receives it. Pixels, origin top-left.
struct PointerInfo {
    long long pointer = -1; // -1 the mouse, else the touch id
    Vec2 position { 0 };
    Vec4 rect { 0 }; // the widget's rect: x, y, w, h
};

// A widget that takes pointer events from the EventSystem: button, text
// entry, touch area, steering wheel. The system finds it on the topmost
// raycast target under the pointer or that target's parents.
class PointerTarget : public Component {
public:
    // The press feedback: while pressed the widget and what sits on it are
    // drawn at this scale about its centre, eased in and out over
    // kPressSeconds of real time. Only the picture changes: presses still
    // hit the whole widget, and nothing plays a sound. 1: none.
    static constexpr float kPressSeconds = 0.08f;
    float pressedScale = 0.92f;

    // False: the widget still catches the pointer (nothing behind it gets
    // the event) but receives nothing.
    virtual bool is_interactable() const { return true; }

    // The scale it is drawn at now (1 at rest).
    float shown_scale() const { return 1.0f + (pressedScale - 1.0f) * m_press.value; }
    // Eases the press feedback towards the widget's state (the EventSystem, each frame).
    void ease_press(float real_dt)
    {
        const float step = real_dt / kPressSeconds;
        m_press.value
            = shows_pressed() ? std::min(1.0f, m_press.value + step) : std::max(0.0f, m_press.value - step);
    }

protected:
    // Held down: drawn at pressedScale.
    virtual bool shows_pressed() const { return false; }
    // A press on it leaves the text entry being edited focused (the keys of
    // an on-screen keyboard).
    virtual bool keeps_focus() const { return false; }

    friend class EventSystem;
    virtual void pointer_down(World&, const PointerInfo&) { }
    virtual void pointer_move(World&, const PointerInfo&) { }
    // The pointer that pressed this widget went up (anywhere) or was cancelled.
    virtual void pointer_up(World&, const PointerInfo&) { }
    // Press and release on this widget, by the same pointer.
    virtual void click(World&) { }

private:
    Fresh<float> m_press; // 0 at rest .. 1 fully pressed
};

// The check of a pressedScale field: above 0, at most 2.
std::string scale_range(const float& v);

} // namespace engine::ui

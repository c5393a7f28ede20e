// src/platform/ui/pointer_target.h
#pragma once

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
    // False: the widget still catches the pointer (nothing behind it gets
    // the event) but receives nothing.
    virtual bool is_interactable() const { return true; }

protected:
    friend class EventSystem;
    virtual void pointer_down(World&, const PointerInfo&) { }
    virtual void pointer_move(World&, const PointerInfo&) { }
    // The pointer that pressed this widget went up (anywhere) or was cancelled.
    virtual void pointer_up(World&, const PointerInfo&) { }
    // Press and release on this widget, by the same pointer.
    virtual void click(World&) { }
};

} // namespace engine::ui

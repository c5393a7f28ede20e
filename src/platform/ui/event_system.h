// src/platform/ui/event_system.h
#pragma once

#include <map>
#include <vector>

#include "platform/core/world.h"
#include "platform/ui/input_field.h"
#include "platform/ui/layout.h"

namespace engine::ui {

// What one pointer event reached.
struct PointerReport {
    PointerEvent::Kind kind = PointerEvent::Kind::Press;
    Vec2 position { 0 };
    Ref<Object> hit; // the topmost raycast target there, if any
    Ref<PointerTarget> target; // the widget that took the event, if any
    bool delivered = false; // the widget was interactable and got it
    bool clicked = false; // a release that completed a click
};

// Delivers pointer events to UI widgets in the input phase of the frame:
// press to the widget under the pointer, moves and the release to the
// widget that took the press (each pointer id on its own, so two fingers
// hold two widgets), and a click when the release is over that same widget.
// Inactive objects and non-interactable widgets get nothing. Also feeds
// the focused text entry from the keyboard, springs steering wheels back
// and eases the widgets' press feedback.
class EventSystem final : public System {
public:
    // Keys read while a text entry is focused (InputState key names).
    static constexpr const char* kBackspace = "backspace";
    static constexpr const char* kEnterKeys[] = { "return", "enter", "keypad enter" };

    // System: this frame's pointer events, keyboard and wheels.
    void input(World& world) override;
    void scene_changed(World&) override;

    // Runs pointer events now, outside the frame (automation), laid out for
    // InputState::screen_size; what each event reached.
    std::vector<PointerReport> dispatch(World& world, const std::vector<PointerEvent>& events);

    InputField* focused() const { return m_focus.get(); }
    // A text entry is being edited: the platform should show a keyboard.
    bool wants_text_input() const { return focused() != nullptr; }
    // Ends the edit of the focused entry (its onEndEdit runs), as enter does.
    void end_edit(World& world) { focus(world, nullptr); }

    // The device gives no keyboard of its own (the platform decides, see
    // docs/controls.md): the scene's ScreenKeyboard shows while a field is
    // edited.
    bool screen_keyboard() const { return m_screen_keyboard; }
    void set_screen_keyboard(bool on) { m_screen_keyboard = on; }
    // The field a ScreenKeyboard types into now, or nullptr.
    InputField* screen_keyboard_field() const { return m_screen_keyboard ? focused() : nullptr; }

private:
    struct Press {
        Ref<PointerTarget> target;
        Vec4 rect { 0 };
    };

    PointerReport handle(World& world, const PointerEvent& e);
    void release(World& world, long long pointer, Vec2 at, bool may_click, PointerReport& report);
    void focus(World& world, InputField* field);
    void type(World& world);

    std::map<long long, Press> m_presses; // by pointer id
    Ref<InputField> m_focus;
    bool m_screen_keyboard = false;
};

} // namespace engine::ui

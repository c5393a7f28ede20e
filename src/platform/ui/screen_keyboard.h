// src/platform/ui/screen_keyboard.h
#pragma once

#include <string>
#include <string_view>

#include "platform/ui/input_field.h"
#include "platform/ui/pointer_target.h"

namespace engine::ui {

class UiLayout;

// A keyboard drawn by the game for devices that give none of their own (a
// phone's browser): letters with a shift key, digits, space, hyphen, full
// stop, backspace and done. It sits on an object under a canvas and builds
// its keys as children when first active (objects named by key, so a tap
// by path types: "…/Keyboard/Board/Keys/a"). The EventSystem shows it
// while a text entry is edited and the platform asked for it, and hides it
// when the edit ends. While shown it moves `lift` up so the field being
// edited stays above the keys, and puts it back when hidden.
class ScreenKeyboard final : public Component {
public:
    enum class Shift { Off, Once, Lock }; // Once: the next letter only

    static constexpr int kColumns = 10; // key widths per row

    Ref<Object> lift; // moved up while the keys would cover the field; empty: the field's parent
    float keyHeight = 74.0f; // canvas units, > 0
    float gap = 8.0f; // between keys and round the edge, canvas units, >= 0
    float maxKeyWidth = 140.0f; // a one-wide key at most, canvas units, > 0

    bool shown() const;
    Shift shift() const { return m_shift.value; }

    // Once a frame (the EventSystem): shows the keys while `field` (nullptr:
    // none) is edited and keeps it clear of them; `layout` is the frame's,
    // built after this frame's events.
    void update(World& world, InputField* field, const UiLayout& layout);
    // A key was tapped: types into the field being edited.
    void press(World& world, std::string_view key);

    static void reflect(ClassBuilder<ScreenKeyboard>& c);

private:
    void on_awake() override;
    void on_disable() override;
    void build();
    void relabel();
    void set_lift(float units);
    void keep_clear(const UiLayout& layout, const InputField& field);

    // Fresh: a copied keyboard finds its own copied keys (on_awake).
    Fresh<Ref<Object>> m_board;
    Fresh<Ref<Object>> m_keys;
    Fresh<Shift> m_shift;
    Fresh<Ref<Object>> m_lifted; // what set_lift moved
    Fresh<float> m_lift_units; // how far, canvas units up
};

// One key of a ScreenKeyboard: a tap types `key` ("a", "1", "-", ".",
// "space", "backspace", "shift" or "done"). The board behind the keys
// carries one without a key: a press between keys keeps the edit going.
class ScreenKey final : public PointerTarget {
public:
    std::string key;

    bool is_pressed() const { return m_held.value > 0; }

    static void reflect(ClassBuilder<ScreenKey>& c);

private:
    bool keeps_focus() const override { return true; }
    bool shows_pressed() const override { return is_pressed() && !key.empty(); }
    void on_disable() override { m_held.value = 0; }
    void pointer_down(World&, const PointerInfo&) override { ++m_held.value; }
    void pointer_up(World&, const PointerInfo&) override
    {
        if (m_held.value > 0)
            --m_held.value;
    }
    void click(World& world) override;

    Fresh<int> m_held;
};

} // namespace engine::ui

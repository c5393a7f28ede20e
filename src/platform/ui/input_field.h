// src/platform/ui/input_field.h
#pragma once

#include <string>
#include <string_view>

#include "platform/core/binding.h"
#include "platform/ui/pointer_target.h"
#include "platform/ui/text.h"

namespace engine::ui {

// One line of text entry (the player's name). A click focuses it; while
// focused, typed characters are added and backspace removes the last one;
// enter, or a press anywhere else, ends the edit and runs onEndEdit. A
// binding there whose operation takes a text and sets no argument gets the
// entered text.
class InputField final : public PointerTarget {
public:
    bool interactable = true;
    int characterLimit = 0; // characters (not bytes); 0: no limit
    Ref<Text> textComponent; // shows the text, with a caret while focused
    Ref<Text> placeholder; // shown while empty and not focused
    List<Binding> onEndEdit;

    const std::string& text() const { return m_text; }
    std::string get_text() const { return m_text; }
    // Cut to characterLimit.
    void set_text(std::string value);

    bool is_interactable() const override { return interactable; }
    bool is_focused() const { return m_focused.value; }

    // Editing, as the EventSystem drives it from the keyboard.
    void begin_edit();
    // Adds UTF-8 text (control characters dropped) up to the limit.
    void type(std::string_view utf8);
    void backspace();
    void end_edit(World& world);

    static void reflect(ClassBuilder<InputField>& c);

private:
    void on_awake() override { refresh(); }
    void on_disable() override;
    void refresh();

    std::string m_text;
    Fresh<bool> m_focused;
};

} // namespace engine::ui

/*
 * Holds one line of UTF-8 text, edits it by whole characters and mirrors it into a label and a
 * placeholder. Text set from code and text typed by the player both pass through type(), so one
 * filter and one limit cover both. Changes of text or focus finish in refresh().
 */
#include "platform/ui/input_field.h"

namespace engine::ui {
namespace {

bool is_continuation(char c)
{
    // UTF-8 continuation bytes have the form 10xxxxxx: "é" is C3 A9, and only A9 matches.
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

std::size_t count_chars(std::string_view s)
{
    std::size_t n = 0;
    for (char c : s)
        n += is_continuation(c) ? 0 : 1;
    return n;
}

} // namespace

void InputField::set_text(std::string value)
{
    // value is the field's own copy, so clearing m_text first cannot empty it, even if the caller
    // passed text().
    m_text.clear();
    type(value);
}

void InputField::begin_edit()
{
    m_focused.value = true;
    refresh();
}

void InputField::type(std::string_view utf8)
{
    std::size_t chars = count_chars(m_text);
    for (std::size_t i = 0; i < utf8.size();) {
        // len covers the lead byte and its continuation bytes, so a character is added whole or
        // not at all.
        std::size_t len = 1;
        while (i + len < utf8.size() && is_continuation(utf8[i + len]))
            ++len;
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const bool control = lead < 0x20 || lead == 0x7F;
        // With a limit of 3 and "ab" held, typing "cd" adds c and stops at d.
        if (!control && !is_continuation(utf8[i])) {
            if (characterLimit > 0 && chars >= static_cast<std::size_t>(characterLimit))
                break;
            m_text.append(utf8.substr(i, len));
            ++chars;
        }
        i += len;
    }
    refresh();
}

void InputField::backspace()
{
    // From "aé" this drops A9, then C3 below, leaving "a".
    while (!m_text.empty() && is_continuation(m_text.back()))
        m_text.pop_back();
    if (!m_text.empty())
        m_text.pop_back();
    refresh();
}

void InputField::end_edit(World& world)
{
    if (!m_focused.value)
        return;
    // Cleared before the bindings run, so a nested end_edit() returns at the check above.
    m_focused.value = false;
    refresh();
    // Filled in on a copy: text written into onEndEdit itself would stay there and be sent again
    // after the next edit.
    List<Binding> calls = onEndEdit;
    for (Binding& b : calls) {
        const ClassInfo* cls = registry().find(b.component);
        const OpInfo* op = cls ? cls->find_operation(b.operation) : nullptr;
        if (op && op->arg == ArgKind::Text && b.arg.empty())
            b.arg = Arg(m_text);
    }
    invoke_bindings(world, calls);
}

void InputField::on_disable()
{
    // Hidden mid-edit: the edit is dropped, not ended (no onEndEdit).
    m_focused.value = false;
    refresh();
}

void InputField::refresh()
{
    if (Text* t = textComponent.get())
        t->text = m_focused.value ? m_text + "|" : m_text;
    if (Text* p = placeholder.get())
        p->set_enabled(m_text.empty() && !m_focused.value);
}

void InputField::reflect(ClassBuilder<InputField>& c)
{
    c.property("text", &InputField::get_text, &InputField::set_text)
        .field("interactable", &InputField::interactable)
        .field("characterLimit", &InputField::characterLimit,
            [](const int& v) { return v >= 0 ? std::string() : fmt::format("{} is below 0", v); })
        .field("textComponent", &InputField::textComponent)
        .field("placeholder", &InputField::placeholder)
        .field("onEndEdit", &InputField::onEndEdit);
}

} // namespace engine::ui

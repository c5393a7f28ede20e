/*
 * Late in each frame, compares the whole number at the start of a label with a threshold, and
 * recolours the label and icon only when the outcome changes.
 */
#include "platform/ui/number_alert.h"

#include <charconv>

namespace engine::ui {

void NumberAlert::reflect(ClassBuilder<NumberAlert>& c)
{
    c.field("label", &NumberAlert::label)
        .field("icon", &NumberAlert::icon)
        .field("threshold", &NumberAlert::threshold)
        .field("alertColor", &NumberAlert::alertColor);
}

void NumberAlert::on_start()
{
    if (const Text* t = label.get())
        m_label_color = t->color;
    if (const Icon* i = icon.get())
        m_icon_color = i->color;
}

void NumberAlert::on_late_frame()
{
    Text* t = label.get();
    if (!t)
        return;
    const std::string& s = t->text;
    long value = 0; // whole numbers: the web's standard library reads no floats here
    // Parsing stops at the first character that is no digit, so "9 s" reads as 9. Empty text, a
    // leading space or a number too big for long sets ec, which means no alert.
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    const bool alert = ec == std::errc() && end != s.data() && static_cast<float>(value) <= threshold;
    if (alert == m_alert)
        return;
    m_alert = alert;
    t->color = alert ? alertColor : m_label_color;
    if (Icon* i = icon.get())
        i->color = alert ? alertColor : m_icon_color;
}

} // namespace engine::ui

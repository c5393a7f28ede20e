/*
 * Adds up frame time from zero and shows its share of duration as a bar fill and a whole
 * percentage.
 */
#include "flow/LoadingProgress.h"

#include <algorithm>
#include <string>

#include <fmt/format.h>

namespace game {

void LoadingProgress::reflect(engine::ClassBuilder<LoadingProgress>& c)
{
    c.field("bar", &LoadingProgress::bar)
        .field("label", &LoadingProgress::label)
        .field("duration", &LoadingProgress::duration,
            [](const float& d) { return d > 0.0f ? std::string() : std::string("duration must be > 0"); });
}

void LoadingProgress::on_start()
{
    m_elapsed = 0.0f;
    bar->set_fill_amount(0.0f);
}

void LoadingProgress::on_frame()
{
    m_elapsed += time().delta;
    // At 3.25 of 6.5 seconds this is 0.5, shown as "50 %"; after the end the clamp holds it at 1.
    const float shown = std::clamp(m_elapsed / duration, 0.0f, 1.0f);
    bar->set_fill_amount(shown);
    if (auto* t = label.get())
        t->set_text(fmt::format("{} %", static_cast<int>(shown * 100.0f)));
}

} // namespace game

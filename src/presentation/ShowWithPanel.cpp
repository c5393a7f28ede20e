/*
 * Copies a panel's visibility in the hierarchy onto a list of objects late in the frame; an empty
 * panel reference counts as hidden.
 */
#include "presentation/ShowWithPanel.h"

namespace game {

void ShowWithPanel::reflect(engine::ClassBuilder<ShowWithPanel>& c)
{
    c.field("panel", &ShowWithPanel::panel).field("objects", &ShowWithPanel::objects);
}

void ShowWithPanel::on_late_frame()
{
    const bool shown = panel && panel->active_in_hierarchy();
    for (const auto& o : objects)
        if (o && o->active_self() != shown)
            o->set_active(shown);
}

} // namespace game

/*
 * Binds the mode-1 level grid's buttons to the shared LevelGrid code. The two unlock operations
 * differ only in the stored key they advance, and just one of those keys is the count this grid
 * reads.
 */
#include "menus/parkinglevelselection.h"

namespace game {

void parkinglevelselection::reflect(engine::ClassBuilder<parkinglevelselection>& c)
{
    reflect_grid(c);
    c.static_field("instance", &parkinglevelselection::instance)
        .static_field("totel_level", &parkinglevelselection::totel_level)
        .operation("lvllck", &parkinglevelselection::lvllck)
        .operation("lvllck1", &parkinglevelselection::lvllck1)
        .operation("left1_btn_Pressed", &parkinglevelselection::left1_btn_Pressed);
}

void parkinglevelselection::lvllck()
{
    unlock_one("unlock_level");
}

void parkinglevelselection::lvllck1()
{
    unlock_one("snow_level");
}

void parkinglevelselection::left1_btn_Pressed()
{
    panel_flag(0, "panel1reset", true);
    panel_flag(1, "panel2reset", true);
    panel_flag(0, "panel1", false);
    panel_flag(1, "panel2", false);
    // Ends with page 1 on and page 2 off.
    page(1, true);
    page(2, false);
}

} // namespace game

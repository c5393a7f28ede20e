/*
 * Connects the mode-3 level grid's buttons to the shared LevelGrid code, with an unlock on the
 * grid's own count and two handlers that set opposite panel flags.
 */
#include "menus/snowlevel_selection2.h"

namespace game {

void snowlevel_selection2::reflect(engine::ClassBuilder<snowlevel_selection2>& c)
{
    reflect_grid(c);
    c.static_field("instance", &snowlevel_selection2::instance)
        .static_field("totel_level", &snowlevel_selection2::totel_level)
        .operation("lvllck1", &snowlevel_selection2::lvllck1)
        .operation("right_btn_Pressed", &snowlevel_selection2::right_btn_Pressed)
        .operation("left_btn_Pressed", &snowlevel_selection2::left_btn_Pressed);
}

void snowlevel_selection2::lvllck1()
{
    // The key must match the one count_key returns, or the unlock would advance a number this grid
    // does not show.
    unlock_one("snowunlock_level");
}

void snowlevel_selection2::right_btn_Pressed()
{
    snow_right();
}

void snowlevel_selection2::left_btn_Pressed()
{
    snow_left();
}

void snowlevel_selection2::snow_right()
{
    panel_flag(0, "panel1reset", false);
    panel_flag(1, "panel2reset", false);
    panel_flag(0, "panel1", true);
    panel_flag(1, "panel2", true);
}

void snowlevel_selection2::snow_left()
{
    // Each flag takes the opposite value to the one snow_right gives it, so the two handlers must
    // be changed together.
    panel_flag(0, "panel1reset", true);
    panel_flag(1, "panel2reset", true);
    panel_flag(0, "panel1", false);
    panel_flag(1, "panel2", false);
}

} // namespace game

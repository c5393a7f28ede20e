/*
 * Connects the mode-4 level grid's buttons to the shared LevelGrid code: one unlocks a further
 * level, the other two move between panels by setting flags.
 */
#include "menus/snowlevel_selection.h"

namespace game {

void snowlevel_selection::reflect(engine::ClassBuilder<snowlevel_selection>& c)
{
    reflect_grid(c);
    c.static_field("instance", &snowlevel_selection::instance)
        .static_field("totel_level", &snowlevel_selection::totel_level)
        .operation("lvllck2", &snowlevel_selection::lvllck2)
        .operation("right_btn_Pressed", &snowlevel_selection::right_btn_Pressed)
        .operation("left_btn_Pressed", &snowlevel_selection::left_btn_Pressed);
}

void snowlevel_selection::lvllck2()
{
    // This is the same key count_key returns, so the unlock advances a number the grid itself
    // reads.
    unlock_one("Parking_level");
}

void snowlevel_selection::right_btn_Pressed()
{
    snow_right();
}

void snowlevel_selection::left_btn_Pressed()
{
    snow_left();
}

void snowlevel_selection::snow_right()
{
    // These four writes are the exact opposite of those in snow_left; a flag added to one belongs
    // in the other too.
    panel_flag(0, "panel1reset", false);
    panel_flag(1, "panel2reset", false);
    panel_flag(0, "panel1", true);
    panel_flag(1, "panel2", true);
}

void snowlevel_selection::snow_left()
{
    panel_flag(0, "panel1reset", true);
    panel_flag(1, "panel2reset", true);
    panel_flag(0, "panel1", false);
    panel_flag(1, "panel2", false);
}

} // namespace game

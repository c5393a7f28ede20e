/*
 * Moves the grid between three pages by hiding and showing entries of Levelpanels. No current page
 * is stored, so each button's operation names the pages it leaves and opens.
 */
#include "menus/level_selection.h"

namespace game {

void level_selection::reflect(engine::ClassBuilder<level_selection>& c)
{
    reflect_grid(c);
    c.static_field("instance", &level_selection::instance)
        .static_field("totel_level", &level_selection::totel_level)
        .operation("right_btn_Pressed", &level_selection::right_btn_Pressed)
        .operation("left_btn_Pressed", &level_selection::left_btn_Pressed)
        .operation("right1_btn_Pressed", &level_selection::right1_btn_Pressed)
        .operation("right1_btn_pressed", &level_selection::right1_btn_pressed);
}

void level_selection::right_btn_Pressed()
{
    page(0, false);
    page(1, true);
}

void level_selection::left_btn_Pressed()
{
    page(1, false);
    page(2, false);
    page(0, true);
}

void level_selection::right1_btn_Pressed()
{
    page(2, true);
    page(1, false);
}

// The name differs from right1_btn_Pressed only in the case of one letter, but this one goes from
// page 0 to page 1 and also sets panel2.
void level_selection::right1_btn_pressed()
{
    page(0, false);
    page(1, true);
    panel_flag(1, "panel2", true);
}

} // namespace game

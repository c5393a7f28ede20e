/*
 * Moves a level grid between its pages by setting named flags on its panels and switching pages on
 * or off. Each handler writes every flag it depends on instead of toggling, so pressing the same
 * button twice asks for the same state again.
 */
#include "menus/parkinglevelselection2.h"

namespace game {

void parkinglevelselection2::reflect(engine::ClassBuilder<parkinglevelselection2>& c)
{
    reflect_grid(c);
    c.static_field("instance", &parkinglevelselection2::instance)
        .static_field("totel_level", &parkinglevelselection2::totel_level)
        .operation("right_btn_Pressed", &parkinglevelselection2::right_btn_Pressed)
        .operation("left_btn_Pressed", &parkinglevelselection2::left_btn_Pressed)
        .operation("right1_btn_Pressed", &parkinglevelselection2::right1_btn_Pressed)
        .operation("left1_btn_Pressed", &parkinglevelselection2::left1_btn_Pressed);
}

void parkinglevelselection2::right_btn_Pressed()
{
    panel_flag(0, "panel1reset", false);
    panel_flag(1, "panel2reset", false);
    panel_flag(0, "panel1", true);
    panel_flag(1, "panel2", true);
    page(1, true);
}

void parkinglevelselection2::left_btn_Pressed()
{
    panel_flag(0, "panel1reset", true);
    panel_flag(1, "panel2reset", true);
    panel_flag(0, "panel1", false);
    panel_flag(1, "panel2", false);
    // Both pages go off here, whereas left1_btn_Pressed leaves page 1 on.
    page(1, false);
    page(2, false);
}

void parkinglevelselection2::right1_btn_Pressed()
{
    panel_flag(0, "panel1reset", false);
    panel_flag(1, "panel2reset", false);
    panel_flag(1, "panel1", true);
    panel_flag(2, "panel2", true);
    // This must stay after the earlier write of false to the same flag on index 1: the last value
    // written is the one meant to stand.
    panel_flag(1, "panel2reset", true);
    page(2, true);
    page(1, false);
}

void parkinglevelselection2::left1_btn_Pressed()
{
    panel_flag(0, "panel1reset", true);
    panel_flag(1, "panel2reset", true);
    panel_flag(0, "panel1", false);
    panel_flag(1, "panel2", false);
    page(1, true);
    page(2, false);
}

} // namespace game

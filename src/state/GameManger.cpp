/*
 * Finds the scene's level panel controller at start and, on a win, freezes time, sets the flags
 * and lets the controller calculate the score.
 */
#include "state/GameManger.h"

#include "gameplay/ingamegui.h"
#include "platform/core/world.h"

namespace game {

void GameManger::reflect(engine::ClassBuilder<GameManger>& c)
{
    c.operation("win", &GameManger::win)
        .static_field("is_success", &is_success)
        .static_field("is_fail", &is_fail)
        .static_field("gui_script", &gui_script)
        .static_field("gamestatus", &gamestatus)
        .static_field("gun_no", &gun_no)
        .static_field("is_font", &is_font)
        .static_field("is_back", &is_back);
}

void GameManger::on_start()
{
    // If no controller is found, gui_script keeps its former value.
    if (engine::Object* o = world().find_with_tag("ingamegui"))
        if (auto* gui = o->get_component<ingamegui>())
            gui_script = *gui;
}

void GameManger::win()
{
    world().set_time_scale(0.0f);
    is_success = true;
    gamestatus = true;
    poin_calculate();
}

void GameManger::poin_calculate()
{
    // Needs gui_script to be set. After win, gamestatus is true only until this call returns,
    // while is_success stays true.
    gui_script->Calculate_score();
    gamestatus = false;
}

} // namespace game

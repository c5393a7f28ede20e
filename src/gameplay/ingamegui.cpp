#include "gameplay/ingamegui.h"

namespace game {

void ingamegui::reflect(engine::ClassBuilder<ingamegui>& c)
{
    c.field("disable_obj", &ingamegui::disable_obj)
        .operation("Win_game", &ingamegui::Win_game)
        .operation("fail_game", &ingamegui::fail_game)
        .static_field("instance", &ingamegui::instance);
}

void ingamegui::Win_game() { }

void ingamegui::fail_game() { }

} // namespace game

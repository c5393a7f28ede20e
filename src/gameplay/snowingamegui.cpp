#include "gameplay/snowingamegui.h"

namespace game {

void snowingamegui::reflect(engine::ClassBuilder<snowingamegui>& c)
{
    c.field("disable_obj", &snowingamegui::disable_obj)
        .operation("Win_game", &snowingamegui::Win_game)
        .operation("fail_game", &snowingamegui::fail_game)
        .static_field("instance", &snowingamegui::instance);
}

void snowingamegui::Win_game() { }

void snowingamegui::fail_game() { }

} // namespace game

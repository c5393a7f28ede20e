#include "state/GameManger.h"

namespace game {

void GameManger::reflect(engine::ClassBuilder<GameManger>& c)
{
    c.static_field("is_success", &is_success)
        .static_field("is_fail", &is_fail)
        .static_field("gamestatus", &gamestatus)
        .static_field("gun_no", &gun_no)
        .static_field("is_font", &is_font)
        .static_field("is_back", &is_back);
}

} // namespace game

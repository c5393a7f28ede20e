#include "state/GameManger.h"

#include "platform/core/statics.h"

namespace game {

void GameManger::register_statics()
{
    auto& s = engine::statics();
    s.add("GameManger", "is_success", &is_success);
    s.add("GameManger", "is_fail", &is_fail);
    s.add("GameManger", "gamestatus", &gamestatus);
    s.add("GameManger", "gun_no", &gun_no);
    s.add("GameManger", "is_font", &is_font);
    s.add("GameManger", "is_back", &is_back);
}

} // namespace game

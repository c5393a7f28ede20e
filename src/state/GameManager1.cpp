#include "state/GameManager1.h"

#include "platform/core/statics.h"

namespace game {

void GameManager1::register_statics()
{
    auto& s = engine::statics();
    s.add("GameManager1", "sound_value", &sound_value);
    s.add("GameManager1", "music_value", &music_value);
    s.add("GameManager1", "is_sound_playing", &is_sound_playing);
    s.add("GameManager1", "is_weapon_selection", &is_weapon_selection);
    s.add("GameManager1", "is_light_red", &is_light_red);
    s.add("GameManager1", "is_stop_car", &is_stop_car);
    s.add("GameManager1", "level_no", &level_no);
    s.add("GameManager1", "player_no", &player_no);
    s.add("GameManager1", "is_start_game", &is_start_game);
    s.add("GameManager1", "passangerno", &passangerno);
}

} // namespace game

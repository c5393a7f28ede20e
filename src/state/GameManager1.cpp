/*
 * Exposes the shared flags and counters by name, so that the automation protocol's statics
 * requests can reach them without an object. The values belong to the class, so a change is seen
 * by every reader.
 */
#include "state/GameManager1.h"

namespace game {

void GameManager1::reflect(engine::ClassBuilder<GameManager1>& c)
{
    c.static_field("sound_value", &sound_value)
        .static_field("music_value", &music_value)
        .static_field("is_sound_playing", &is_sound_playing)
        .static_field("is_weapon_selection", &is_weapon_selection)
        .static_field("is_light_red", &is_light_red)
        .static_field("is_stop_car", &is_stop_car)
        .static_field("level_no", &level_no)
        .static_field("player_no", &player_no)
        .static_field("is_start_game", &is_start_game)
        .static_field("passangerno", &passangerno);
}

} // namespace game

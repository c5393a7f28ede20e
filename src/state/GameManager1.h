// src/state/GameManager1.h
#pragma once

#include "platform/core/behaviour.h"

namespace game {

// Flags and counters of the running level, shared between scripts for the
// whole launch (never saved; zero or false at start).
class GameManager1 final : public engine::Behaviour {
public:
    static inline float sound_value = 0.0f;
    static inline float music_value = 0.0f;
    static inline bool is_sound_playing = false;
    static inline bool is_weapon_selection = false;
    static inline bool is_light_red = false;
    static inline bool is_stop_car = false;
    static inline int level_no = 0;
    static inline int player_no = 0;
    static inline bool is_start_game = false;
    static inline int passangerno = 0;

    static void reflect(engine::ClassBuilder<GameManager1>& c);
};

} // namespace game

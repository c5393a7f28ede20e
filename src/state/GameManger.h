// src/state/GameManger.h
#pragma once

#include "platform/core/behaviour.h"

namespace game {

// Outcome flags and the vehicle the gameplay scenes create, shared for the
// whole launch. gun_no starts at 1 and is not loaded from the store: the
// garage's confirm (or the first-run set-up) sets it.
// FIXME: gui_script (the level panel controller) joins with that controller.
class GameManger final : public engine::Behaviour {
public:
    static inline bool is_success = false;
    static inline bool is_fail = false;
    static inline bool gamestatus = false;
    static inline int gun_no = 1;
    static inline bool is_font = false;
    static inline bool is_back = false;

    static void reflect(engine::ClassBuilder<GameManger>& c);
};

} // namespace game

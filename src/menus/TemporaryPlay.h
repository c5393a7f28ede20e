// src/menus/TemporaryPlay.h
#pragma once

#include "flow/Loading.h"
#include "platform/core/behaviour.h"

namespace game {

// TEMPORARY: a direct route from the main menu to a gameplay scene through
// the loading screen, until the menu's mode and level panels exist. Plays
// the stored mode-1 level (level 1 when none is stored).
class TemporaryPlay final : public engine::Behaviour {
public:
    engine::Ref<Loading> loading; // on the loading panel, inactive until played
    int scen_index = 4;

    void play();

    static void reflect(engine::ClassBuilder<TemporaryPlay>& c);
};

} // namespace game

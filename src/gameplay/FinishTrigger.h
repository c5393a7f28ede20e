// src/gameplay/FinishTrigger.h
#pragma once

#include "platform/core/behaviour.h"
#include "platform/core/routine.h"
#include "platform/render/components.h"

namespace game {

// The finish-line volume. The first car across decides the race: the player
// crossing first freezes the opponent and wins 4 s later (game time); the
// opponent crossing first loses the race for the player 4 s after the
// opponent's or the player's crossing. The outcome is handed to the race
// panel controller once, whichever check or crossing comes first.
class FinishTrigger final : public engine::Behaviour {
public:
    engine::Ref<engine::Object> particles; // the celebration, shown at the player's crossing
    engine::Ref<engine::render::Camera> cam; // the finish camera, switched on at the player's crossing
    bool isAI = false; // the opponent has crossed
    bool isPlayer = false; // the outcome flag of the two checks

    void GameWin();
    void GameLose();

    // The race's outcome was handed to the panel controller.
    bool decided() const { return m_decided; }

    static void reflect(engine::ClassBuilder<FinishTrigger>& c);

private:
    void on_enable() override;
    void on_trigger_enter(const engine::Contact& contact) override;
    engine::Routine PlayerStop(engine::Ref<engine::Object> body);
    void take_player_off();

    bool m_decided = false;
};

} // namespace game

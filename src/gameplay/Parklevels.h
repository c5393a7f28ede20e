// src/gameplay/Parklevels.h
#pragma once

#include "platform/core/behaviour.h"

namespace game {

// A parking bay: the vehicle entering its trigger volume is held where it
// touched the bay, the bay's camera comes on, and the level is won 3 real
// seconds later (also while the game is paused). Entering is the whole test:
// no check of how far in, of the heading or of the speed.
class Parklevels final : public engine::Behaviour {
public:
    static inline engine::Ref<Parklevels> instance;

    engine::Ref<engine::Object> cam; // activated when the vehicle parks
    engine::Ref<engine::Object> arrow; // the level's direction arrow, hidden then

    static void reflect(engine::ClassBuilder<Parklevels>& c);

private:
    void on_start() override { instance = this; }
    void on_trigger_enter(const engine::Contact& contact) override;
    engine::Routine WaitWinGame();
};

} // namespace game

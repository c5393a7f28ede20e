// src/gameplay/passangercontroller.h
#pragma once

#include "platform/core/behaviour.h"

namespace game {

// A point of a level's list: the vehicle drives into its trigger volume to
// pick passengers up (or have a porter load a bag), to drop them (or have
// the bag taken), or to finish the level. The first role set decides.
class passangercontroller final : public engine::Behaviour {
public:
    // The point activated last.
    static inline engine::Ref<passangercontroller> instance;

    bool pickup = false;
    bool dropup = false;
    bool finish = false;
    // Pick-up: where the characters stand (and a porter returns to). Drop:
    // the destination of character 0 (and a porter's start).
    engine::Ref<engine::Object> dropposition;
    engine::Ref<engine::Object> dropposition1; // drop: destination of character 1
    engine::Ref<engine::Object> dropposition2; // drop: destination of character 2
    bool is_Time = false;

    void pickupcontrols(engine::Ref<engine::Object> vehicle);
    void dropcontrols(engine::Ref<engine::Object> vehicle);
    void GameCompleted();
    void ShowCallPanel();

    static void reflect(engine::ClassBuilder<passangercontroller>& c);

private:
    void on_enable() override;
    void on_trigger_enter(const engine::Contact& contact) override;
    // The drop's follow-up, 1 real second after it; then, in a luggage
    // level, the advance 6 real seconds later.
    engine::Routine disableFadeScreen();
    engine::Routine disableFadeScreen(bool luggage);
};

} // namespace game

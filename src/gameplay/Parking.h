// src/gameplay/Parking.h
#pragma once

#include "platform/core/behaviour.h"

namespace game {

// A stop: each entry of the vehicle holds it, hides the panel controls and
// adds 20 s to the countdown. The stop never releases the vehicle: another
// script of the level (a boarding) does. The vehicle is looked up when the
// stop becomes active, so it must exist by then.
class Parking final : public engine::Behaviour {
public:
    static inline engine::Ref<Parking> instance;

    engine::List<engine::Ref<engine::Object>> passengers; // hidden when the stop becomes active
    engine::Ref<engine::Object> playerCar; // found by its tag "Player"
    bool is_entering = false;

    static void reflect(engine::ClassBuilder<Parking>& c);

private:
    void on_enable() override;
    void on_trigger_enter(const engine::Contact& contact) override;
};

} // namespace game

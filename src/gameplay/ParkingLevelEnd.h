// src/gameplay/ParkingLevelEnd.h
#pragma once

#include "platform/core/behaviour.h"

namespace game {

// A fail zone: the vehicle entering it is held and the level fails at once.
class ParkingLevelEnd final : public engine::Behaviour {
public:
    static void reflect(engine::ClassBuilder<ParkingLevelEnd>&) { }

private:
    void on_trigger_enter(const engine::Contact& contact) override;
};

} // namespace game

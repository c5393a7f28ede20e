// src/gameplay/PassengerStop.h
#pragma once

#include "platform/core/behaviour.h"

namespace game {

// A trigger at a drop destination: the first character tagged "Passenger"
// to reach it ends the drop of a passenger level; everybody idles, the
// vehicle is free and the level moves on to its next point.
class PassengerStop final : public engine::Behaviour {
public:
    static void reflect(engine::ClassBuilder<PassengerStop>&) { }

private:
    void on_trigger_enter(const engine::Contact& contact) override;
};

} // namespace game

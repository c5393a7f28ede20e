// src/gameplay/AISpeed.h
#pragma once

#include "platform/core/behaviour.h"

namespace game {

// A speed zone: the opponent car (tag "AI") entering its trigger volume gets
// its computer driver's maximum speed set to Speed times the raced vehicle's
// share (RacingMode.AISpeedFactor); other bodies are ignored.
class AISpeed final : public engine::Behaviour {
public:
    float Speed = 40.0f; // km/h, > 0

    static void reflect(engine::ClassBuilder<AISpeed>& c);

private:
    void on_trigger_enter(const engine::Contact& contact) override;
};

} // namespace game

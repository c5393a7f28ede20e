// src/gameplay/pointchecker.h
#pragma once

#include "platform/core/behaviour.h"

namespace game {

// A direction checkpoint: the vehicle entering it hides the level's current
// direction object and shows the next.
class pointchecker final : public engine::Behaviour {
public:
    static void reflect(engine::ClassBuilder<pointchecker>&) { }

private:
    void on_trigger_enter(const engine::Contact& contact) override;
};

} // namespace game

// src/gameplay/collisionDetector.h
#pragma once

#include <string>

#include "platform/core/behaviour.h"

namespace game {

// A diagnostic probe: logs every trigger entry and collision, saying whether
// the other object carries `name_tag`.
class collisionDetector final : public engine::Behaviour {
public:
    std::string name_tag;

    static void reflect(engine::ClassBuilder<collisionDetector>& c);

private:
    void on_trigger_enter(const engine::Contact& contact) override;
    void on_collision_enter(const engine::Contact& contact) override;
};

} // namespace game

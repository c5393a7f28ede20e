// src/gameplay/triggercolor.h
#pragma once

#include "platform/core/behaviour.h"
#include "platform/render/components.h"

namespace game {

// A surface that turns red for good when the player's vehicle enters its
// trigger.
class triggercolor final : public engine::Behaviour {
public:
    engine::Ref<engine::render::MeshRenderer> material; // the surface whose colour changes

    static void reflect(engine::ClassBuilder<triggercolor>& c);

private:
    void on_trigger_enter(const engine::Contact& contact) override;
};

} // namespace game

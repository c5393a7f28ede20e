// src/gameplay/Animationtriger.h
#pragma once

#include "platform/anim/animator.h"
#include "platform/core/behaviour.h"

namespace game {

// A gate's trigger: the player's vehicle arriving opens the gate (its
// animator plays "gate_animation_levl6"). It opens once and stays open.
class Animationtriger final : public engine::Behaviour {
public:
    engine::Ref<engine::anim::Animator> gate;

    static void reflect(engine::ClassBuilder<Animationtriger>& c);

private:
    void on_trigger_enter(const engine::Contact& contact) override;
    bool m_opened = false;
};

} // namespace game

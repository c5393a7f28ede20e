// src/gameplay/walkingDie.h
#pragma once

#include "platform/anim/animator.h"
#include "platform/core/behaviour.h"

namespace game {

class interactiveSound;

// A pedestrian: hit by the player's vehicle it falls ("Die" on its animator)
// with a cry, is gone 2 s later and back 5 s after that. Hitting one does not
// fail the level.
class walkingDie final : public engine::Behaviour {
public:
    engine::Ref<engine::anim::Animator> die_animator; // its own; empty: none
    bool is_famele = false; // the female voice instead of the male

    void disable_object();
    void enable_object();

    static void reflect(engine::ClassBuilder<walkingDie>& c);

private:
    void on_start() override;
    void on_trigger_enter(const engine::Contact& contact) override;
    void on_collision_enter(const engine::Contact& contact) override;
    void hit(const engine::Contact& contact);

    engine::Ref<interactiveSound> m_intrcsound;
};

} // namespace game

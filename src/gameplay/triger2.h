// src/gameplay/triger2.h
#pragma once

#include "platform/anim/animator.h"
#include "platform/core/behaviour.h"

namespace game {

// A door trigger: the vehicle part tagged "cube" entering it opens both door
// leaves (their animators' "OpenDoor"); nothing closes them again.
class triger2 final : public engine::Behaviour {
public:
    engine::Ref<engine::anim::Animator> myDoor;
    engine::Ref<engine::anim::Animator> myDoorright;

    static void reflect(engine::ClassBuilder<triger2>& c);

private:
    void on_trigger_enter(const engine::Contact& contact) override;
};

} // namespace game

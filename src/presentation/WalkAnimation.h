// src/presentation/WalkAnimation.h
#pragma once

#include <string>

#include "platform/anim/animator.h"
#include "platform/anim/model_animator.h"
#include "platform/core/behaviour.h"

namespace game {

// A character model's walk, driven by its Animator's state: while the state
// is `walkingState` the model's ModelAnimator plays its clip; in any other
// state it stops and the model's nodes stand at rest. The missions only set
// the Animator's parameters and never see the model.
class WalkAnimation final : public engine::Behaviour {
public:
    engine::Ref<engine::anim::Animator> animator; // empty: the one on this object or a parent
    engine::Ref<engine::anim::ModelAnimator> model; // empty: the one on this object
    std::string walkingState = "walking";

    static void reflect(engine::ClassBuilder<WalkAnimation>& c);

private:
    void on_frame() override;
    // Puts every node of the model back where the file placed it.
    void stand_at_rest() const;

    bool m_walking = false;
};

} // namespace game

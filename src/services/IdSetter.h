// src/services/IdSetter.h
#pragma once

#include "platform/core/behaviour.h"

namespace game {

// On a reward button: which reward its advert pays. The button binds GetId
// before RewardManager.ShowRewarded.
class IdSetter final : public engine::Behaviour {
public:
    int ID = 0;

    void GetId();

    static void reflect(engine::ClassBuilder<IdSetter>& c);
};

} // namespace game

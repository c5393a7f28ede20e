// src/gameplay/LevelHandle.h
#pragma once

#include "platform/core/behaviour.h"

namespace game {

// One per level content object: where the vehicle starts and the figures
// the start panel shows. The mission logic joins this class later.
class LevelHandle final : public engine::Behaviour {
public:
    // The handle of the current level (the last one activated).
    static inline engine::Ref<LevelHandle> instance;

    engine::Ref<engine::Object> start_position;
    int no_of_passengers = 0;
    int no_of_Bags = 0;

    static void reflect(engine::ClassBuilder<LevelHandle>& c);

private:
    void on_enable() override { instance = this; }
};

} // namespace game

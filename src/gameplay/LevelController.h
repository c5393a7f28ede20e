// src/gameplay/LevelController.h
#pragma once

#include "platform/core/behaviour.h"

namespace game {

// Greys out the backward button on level 0 or 1 and the forward button on
// level 2, when it first runs.
class LevelController final : public engine::Behaviour {
public:
    engine::Ref<engine::Object> forwardbutton;
    engine::Ref<engine::Object> backwardbutton;

    static void reflect(engine::ClassBuilder<LevelController>& c);

private:
    void on_start() override;

    int m_levlno = 0;
};

} // namespace game

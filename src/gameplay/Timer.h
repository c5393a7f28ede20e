// src/gameplay/Timer.h
#pragma once

#include "platform/core/behaviour.h"
#include "platform/ui/text.h"

namespace game {

// The level countdown, in game seconds (it stands still at time scale 0).
// At zero or below it fails the level in the academy modes, through the
// scene's level panel controller.
class Timer final : public engine::Behaviour {
public:
    // The countdown that became active last.
    static inline engine::Ref<Timer> instance;

    float StartTime = 0.0f; // seconds left
    float addTime = 0.0f;
    engine::Ref<engine::ui::Text> timerText;

    // One step: subtract the frame time, fail at zero, show whole seconds.
    void countdownTimer();

    static void reflect(engine::ClassBuilder<Timer>& c);

private:
    void on_enable() override { instance = this; }
    void on_frame() override { countdownTimer(); }

    bool m_warned = false; // the missing controller is logged once
};

} // namespace game

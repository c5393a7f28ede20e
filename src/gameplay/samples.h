// src/gameplay/samples.h
#pragma once

#include "platform/core/world.h"

namespace game {

// A small countdown that logs each whole second it passes, in game time:
// the sample scene's way of showing that the frame loop, time scale and
// timed callbacks work before the game's own scenes exist.
class SampleCountdown final : public engine::Behaviour {
public:
    float TimeLeft = 10.0f;
    engine::Ref<engine::Object> marker; // a template copied when the count ends

    void startCount();
    void announce();

    static void reflect(engine::ClassBuilder<SampleCountdown>& c);

private:
    void on_start() override;
    void on_frame() override;

    bool m_running = false;
    int m_last_shown = -1;
};

// Turns its object and reports its heading every two seconds from a routine.
class SampleSpinner final : public engine::Behaviour {
public:
    float degreesPerSecond = 45.0f;

    static void reflect(engine::ClassBuilder<SampleSpinner>& c);

private:
    void on_enable() override;
    void on_frame() override;
    engine::Routine report();
};

void register_samples(engine::Registry& r);

} // namespace game

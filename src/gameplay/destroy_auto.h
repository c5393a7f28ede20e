// src/gameplay/destroy_auto.h
#pragma once

#include "platform/core/behaviour.h"

namespace game {

// A short-lived object (an explosion, a puff): hides or destroys itself
// `time` game seconds after it first runs.
class destroy_auto final : public engine::Behaviour {
public:
    bool auto_disbale = false; // hide instead of destroy
    float time = 1.0f; // game seconds

    void hide_me();

    static void reflect(engine::ClassBuilder<destroy_auto>& c);

private:
    void on_start() override;
};

} // namespace game

// src/flow/startload.h
#pragma once

#include "platform/core/behaviour.h"

namespace game {

// The start-up scene's loader: the splash follows 6.9 s after it first runs.
class startload final : public engine::Behaviour {
public:
    void sceneload();

    static void reflect(engine::ClassBuilder<startload>& c);

private:
    void on_start() override;
};

} // namespace game

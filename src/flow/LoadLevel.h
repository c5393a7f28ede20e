// src/flow/LoadLevel.h
#pragma once

#include "platform/core/behaviour.h"

namespace game {

// Loads "startscene" 6 game seconds after it first runs.
class LoadLevel final : public engine::Behaviour {
public:
    static void reflect(engine::ClassBuilder<LoadLevel>&) { }

private:
    void on_start() override;
    engine::Routine load_after_wait();
};

} // namespace game

// src/services/adssapause.h
#pragma once

#include "platform/core/behaviour.h"

namespace game {

// On a panel: asks for an interstitial the first time the panel is shown in
// the scene.
class adssapause final : public engine::Behaviour {
public:
    static void reflect(engine::ClassBuilder<adssapause>&) { }

private:
    void on_start() override;
};

} // namespace game

// src/flow/loadd.h
#pragma once

#include "platform/core/behaviour.h"

namespace game {

// The splash's timed loader, on its loading panel: the main menu follows
// 6.5 s after the panel first becomes active.
class loadd final : public engine::Behaviour {
public:
    void sceneload();

    static void reflect(engine::ClassBuilder<loadd>& c);

private:
    void on_start() override;
};

} // namespace game

// src/flow/appOpenad.h
#pragma once

#include "platform/core/behaviour.h"

namespace game {

// The app-open advert gate: once the privacy notice was accepted, asks for
// an app-open advert 2 game seconds after it first runs. Sceneaload (set in
// content) permits the loading screen's asynchronous load.
class appOpenad final : public engine::Behaviour {
public:
    // The first gate that became active; replaced only once it is gone.
    static inline engine::Ref<appOpenad> instance;

    bool Sceneaload = false;

    static void reflect(engine::ClassBuilder<appOpenad>& c);

private:
    void on_enable() override;
    void on_start() override;
    engine::Routine show_after_wait();
};

} // namespace game

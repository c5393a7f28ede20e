// src/gameplay/ingamegui.h
#pragma once

#include "platform/core/behaviour.h"

namespace game {

// The panel controller of the academy and parking levels (modes 1 and 4):
// its panels, the win and the fail, the level reward and the unlocks.
class ingamegui final : public engine::Behaviour {
public:
    // The live controller, set each time one becomes active.
    static inline engine::Ref<ingamegui> instance;

    // Shown when the controller first runs; the missions hide and show entry 0.
    engine::List<engine::Ref<engine::Object>> disable_obj;

    void Win_game();
    void fail_game();

    static void reflect(engine::ClassBuilder<ingamegui>& c);

private:
    void on_enable() override { instance = this; }
};

} // namespace game

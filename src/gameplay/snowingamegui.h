// src/gameplay/snowingamegui.h
#pragma once

#include "platform/core/behaviour.h"

namespace game {

// The panel controller of the snow levels (mode 3):
// its panels, the win and the fail, the level reward and the unlocks.
class snowingamegui final : public engine::Behaviour {
public:
    // The live controller, set each time one becomes active.
    static inline engine::Ref<snowingamegui> instance;

    // Shown when the controller first runs; the missions hide and show entry 0.
    engine::List<engine::Ref<engine::Object>> disable_obj;

    void Win_game();
    void fail_game();

    static void reflect(engine::ClassBuilder<snowingamegui>& c);

private:
    void on_enable() override { instance = this; }
};

} // namespace game

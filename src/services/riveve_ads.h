// src/services/riveve_ads.h
#pragma once

#include "platform/core/behaviour.h"
#include "platform/ui/image.h"

namespace game {

// On the revive offer panel of a level. When the panel first runs it hides
// the in-level and fail panels; revive_again goes back to the level.
// The offer waits for the player: its countdown gauge (fill_bar, waitTime)
// is kept for content but nothing runs it down.
class riveve_ads final : public engine::Behaviour {
public:
    engine::Ref<engine::Object> fail_panel;
    engine::Ref<engine::Object> ingame_panel;
    engine::Ref<engine::ui::Image> fill_bar;
    float waitTime = 3.0f;

    void revive_again();

    static void reflect(engine::ClassBuilder<riveve_ads>& c);

private:
    void on_start() override;
};

} // namespace game

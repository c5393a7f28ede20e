// src/flow/preloading.h
#pragma once

#include "platform/core/behaviour.h"

namespace game {

// The splash's privacy notice: shown until the player accepts it once
// ("privacy" = 1), then the loading panel takes over.
class preloading final : public engine::Behaviour {
public:
    engine::Ref<engine::Object> privacyPanel;
    engine::Ref<engine::Object> loadingPanel;

    // The notice's accept button.
    void Ok();

    static void reflect(engine::ClassBuilder<preloading>& c);

private:
    void on_start() override;
};

} // namespace game

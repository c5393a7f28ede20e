// src/presentation/playfx.h
#pragma once

#include <string>

#include "platform/audio/audio_components.h"
#include "platform/core/behaviour.h"

namespace game {

// The menus' click player on the main camera; menu buttons send it "Click".
// Silent while the shared sound_value is 0 or less.
class playfx final : public engine::Behaviour {
public:
    static inline engine::Ref<playfx> instance;

    std::string click_sound;

    void Click();

    static void reflect(engine::ClassBuilder<playfx>& c);

private:
    void on_enable() override { instance = this; }
    void on_start() override;

    engine::Ref<engine::audio::AudioSource> m_audio_source;
};

} // namespace game

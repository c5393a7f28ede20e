// src/presentation/AudioPause.h
#pragma once

#include "platform/audio/audio_components.h"
#include "platform/core/behaviour.h"

namespace game {

// Keeps its object's audio source at the stored "Music" and/or "Sound"
// volume, read from the store every frame (both flags: "Sound" wins).
class AudioPause final : public engine::Behaviour {
public:
    bool is_music = false;
    bool is_sound = false;

    static void reflect(engine::ClassBuilder<AudioPause>& c);

private:
    void on_start() override;
    void on_frame() override { follow(); }
    void follow();

    engine::Ref<engine::audio::AudioSource> m_audio_source;
};

} // namespace game

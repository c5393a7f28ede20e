// src/presentation/interactiveSound.h
#pragma once

#include <string>

#include "platform/audio/audio_components.h"
#include "platform/core/behaviour.h"

namespace game {

// A level's sound-effect player: each operation plays its clip once on the
// source of its own object, on top of whatever that source plays. Clips are
// names in the clip library; an empty name plays nothing.
class interactiveSound final : public engine::Behaviour {
public:
    // The sound player that became active last.
    static inline engine::Ref<interactiveSound> instance;

    std::string Click_sound;
    std::string crash_sound;
    std::string female_sound;
    std::string male_sound;
    engine::List<std::string> buses_sound; // by vehicle index; entries may be empty

    void Click();
    void crash_play();
    void play_female();
    void play_male();
    void play_buses();

    static void reflect(engine::ClassBuilder<interactiveSound>& c);

private:
    void on_enable() override { instance = this; }
    void on_start() override;
    void play(const std::string& clip);

    engine::Ref<engine::audio::AudioSource> m_adsource;
};

} // namespace game

// src/gameplay/police_siran.h
#pragma once

#include "platform/audio/audio_components.h"
#include "platform/core/behaviour.h"

namespace game {

// A police car's light bar: red and blue lamps take turns every 0.4 game
// seconds while it is active, blue first; its siren sounds while the level's
// sound is on.
class police_siran final : public engine::Behaviour {
public:
    engine::Ref<engine::Object> red;
    engine::Ref<engine::Object> blue;
    bool is_change = false; // red is lit next when true

    engine::Routine siren();

    static void reflect(engine::ClassBuilder<police_siran>& c);

private:
    void on_enable() override;
    void on_start() override;
    void on_step() override;

    engine::Ref<engine::audio::AudioSource> m_source;
};

} // namespace game

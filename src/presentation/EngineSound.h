// src/presentation/EngineSound.h
#pragma once

#include "platform/audio/audio_components.h"
#include "platform/core/behaviour.h"
#include "platform/physics/kit.h"

namespace game {

// The vehicle's synthesized engine sound: each frame it sets the pitch and
// volume of a looping audio source from the car controller's engine speed
// and its five engine-sound values, scaled by the stored sound volume.
class EngineSound final : public engine::Behaviour {
public:
    engine::Ref<engine::physics::CarController> car; // empty: the one on this object or a parent
    engine::Ref<engine::audio::AudioSource> source; // empty: the one on this object
    float volumeScale = 1.0f;

    static void reflect(engine::ClassBuilder<EngineSound>& c);

private:
    void on_frame() override;
};

} // namespace game

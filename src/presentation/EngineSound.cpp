/*
 * Drives an audio source from a car controller on every frame. A reference that is still empty is
 * looked up again each frame, so either may turn up late, and nothing is written until both are
 * there.
 */
#include "presentation/EngineSound.h"

#include <algorithm>

#include "state/prefs.h"

namespace game {

void EngineSound::reflect(engine::ClassBuilder<EngineSound>& c)
{
    c.field("car", &EngineSound::car)
        .field("source", &EngineSound::source)
        .field("volumeScale", &EngineSound::volumeScale,
            [](const float& v) { return v < 0.0f ? std::string("must be 0 or more") : std::string(); });
}

void EngineSound::on_frame()
{
    if (!car)
        car = object().get_component_in_parent<engine::physics::CarController>();
    if (!source)
        source = get_component<engine::audio::AudioSource>();
    if (!car || !source)
        return;
    // The player's sound setting, as every other effect follows it.
    float setting = 1.0f;
    // Without a stored setting the factor stays 1, so the engine is heard at its full level.
    if (prefs::has_key(world(), "Sound"))
        setting = std::clamp(prefs::get_float(world(), "Sound"), 0.0f, 1.0f);
    source->pitch = car->engine_pitch();
    // The product is clamped, not each factor: 0.8 at a scale of 1.5 and a setting of 0.5 gives
    // 0.6.
    source->volume = std::clamp(car->engine_volume() * volumeScale * setting, 0.0f, 1.0f);
}

} // namespace game

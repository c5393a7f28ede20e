/*
 * Copies a stored volume onto the object's audio source at the start and on every frame, so a
 * changed setting takes effect without any notice.
 */
#include "presentation/AudioPause.h"

#include "state/prefs.h"

namespace game {

void AudioPause::reflect(engine::ClassBuilder<AudioPause>& c)
{
    c.field("is_music", &AudioPause::is_music).field("is_sound", &AudioPause::is_sound);
}

void AudioPause::on_start()
{
    m_audio_source = get_component<engine::audio::AudioSource>();
    follow();
}

// With neither flag set the source keeps its own volume.
void AudioPause::follow()
{
    if (is_music)
        m_audio_source->volume = prefs::get_float(world(), "Music");
    if (is_sound)
        m_audio_source->volume = prefs::get_float(world(), "Sound");
}

} // namespace game

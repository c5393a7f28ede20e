/*
 * Plays the menu click on the AudioSource that on_start finds, reading the shared sound_value at
 * each click so that a changed setting counts from the next one.
 */
#include "presentation/playfx.h"

#include "state/GameManager1.h"

namespace game {

void playfx::reflect(engine::ClassBuilder<playfx>& c)
{
    c.field("click_sound", &playfx::click_sound)
        .operation("Click", &playfx::Click)
        .static_field("instance", &playfx::instance);
}

void playfx::on_start()
{
    m_audio_source = get_component<engine::audio::AudioSource>();
}

void playfx::Click()
{
    if (GameManager1::sound_value <= 0.0f)
        return;
    m_audio_source->play_one_shot(click_sound);
}

} // namespace game

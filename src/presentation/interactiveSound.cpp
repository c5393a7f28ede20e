/*
 * Plays a level's named sound effects through one AudioSource. The public operations each choose a
 * clip name and pass it to play, which drops empty names; the static instance gives other code
 * access to the player.
 */
#include "presentation/interactiveSound.h"

#include "state/GameManager1.h"

namespace game {

void interactiveSound::reflect(engine::ClassBuilder<interactiveSound>& c)
{
    c.field("Click_sound", &interactiveSound::Click_sound)
        .field("crash_sound", &interactiveSound::crash_sound)
        .field("female_sound", &interactiveSound::female_sound)
        .field("male_sound", &interactiveSound::male_sound)
        .field("buses_sound", &interactiveSound::buses_sound)
        .operation("Click", &interactiveSound::Click)
        .operation("crash_play", &interactiveSound::crash_play)
        .operation("play_female", &interactiveSound::play_female)
        .operation("play_male", &interactiveSound::play_male)
        .operation("play_buses", &interactiveSound::play_buses)
        .static_field("instance", &interactiveSound::instance);
}

void interactiveSound::on_start()
{
    // play uses this source without looking it up again, so the object needs an AudioSource and
    // the operations must come after on_start.
    m_adsource = get_component<engine::audio::AudioSource>();
}

void interactiveSound::play(const std::string& clip)
{
    if (!clip.empty())
        m_adsource->play_one_shot(clip);
}

void interactiveSound::Click()
{
    play(Click_sound);
}
void interactiveSound::crash_play()
{
    play(crash_sound);
}
void interactiveSound::play_female()
{
    play(female_sound);
}
void interactiveSound::play_male()
{
    play(male_sound);
}
void interactiveSound::play_buses()
{
    // The list is indexed directly by the shared player_no, so it needs an entry for every vehicle
    // index, an empty string where a vehicle has no sound.
    play(buses_sound[GameManager1::player_no]);
}

} // namespace game

/*
 * Alternates two lamps from an endless routine started at each activation, while the physics step
 * sets the siren's volume from the shared sound flag.
 */
#include "gameplay/police_siran.h"

#include "state/GameManager1.h"

namespace game {
namespace {
constexpr double kFlash = 0.4; // game seconds each lamp stays lit
constexpr float kSirenVolume = 0.7f;
} // namespace

void police_siran::reflect(engine::ClassBuilder<police_siran>& c)
{
    c.field("red", &police_siran::red)
        .field("blue", &police_siran::blue)
        .field("is_change", &police_siran::is_change);
}

void police_siran::on_enable()
{
    start_routine(siren());
}

void police_siran::on_start()
{
    m_source = object().get_component<engine::audio::AudioSource>();
}

engine::Routine police_siran::siren()
{
    co_await engine::next_step();
    for (;;) {
        // is_change carries the turn from one pass to the next; a full blue and red cycle takes
        // 0.8 game seconds.
        if (is_change) {
            red->set_active(true);
            blue->set_active(false);
            is_change = false;
        } else {
            red->set_active(false);
            blue->set_active(true);
            is_change = true;
        }
        co_await engine::wait_seconds(kFlash);
    }
}

void police_siran::on_step()
{
    // Muting changes only the volume, so the sound is not stopped here.
    if (m_source)
        m_source->volume = GameManager1::is_sound_playing ? kSirenVolume : 0.0f;
}

} // namespace game

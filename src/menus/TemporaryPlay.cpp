/*
 * Stores the mode and level to play, then hands over to the loading panel.
 */
#include "menus/TemporaryPlay.h"

#include "state/prefs.h"

namespace game {

void TemporaryPlay::reflect(engine::ClassBuilder<TemporaryPlay>& c)
{
    c.field("loading", &TemporaryPlay::loading)
        .field("scen_index", &TemporaryPlay::scen_index)
        .operation("play", &TemporaryPlay::play);
}

void TemporaryPlay::play()
{
    prefs::set_int(world(), "mode", 1);
    // Zero counts as no level: 0 becomes 1, a stored 7 stays 7.
    if (prefs::get_int(world(), "level_no") == 0)
        prefs::set_int(world(), "level_no", 1);
    prefs::set_int(world(), "enterfirst", 0);
    // Scene and wait time are set before the activation, so they are in place when the panel comes
    // alive.
    loading->scen_index = scen_index;
    loading->waitTime = 3.0f;
    loading->object().set_active(true);
}

} // namespace game

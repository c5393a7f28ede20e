/*
 * Swaps the level's panels around the revive offer: both hidden at start, the in-level one shown
 * again on revive.
 */
#include "services/riveve_ads.h"

#include "platform/core/world.h"

namespace game {

void riveve_ads::reflect(engine::ClassBuilder<riveve_ads>& c)
{
    c.field("fail_panel", &riveve_ads::fail_panel)
        .field("ingame_panel", &riveve_ads::ingame_panel)
        .field("fill_bar", &riveve_ads::fill_bar)
        .field("waitTime", &riveve_ads::waitTime)
        .operation("revive_again", &riveve_ads::revive_again);
}

void riveve_ads::on_start()
{
    ingame_panel->set_active(false);
    fail_panel->set_active(false);
}

void riveve_ads::revive_again()
{
    // A scale left at 0 would keep the level frozen behind its panel.
    world().set_time_scale(1.0f);
    ingame_panel->set_active(true);
    fail_panel->set_active(false);
    object().set_active(false);
}

} // namespace game

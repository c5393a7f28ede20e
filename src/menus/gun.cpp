/*
 * Switches a garage entry between its owned and locked looks by comparing its number with the
 * stored owned range.
 */
#include "menus/gun.h"

#include "menus/menu_common.h"

namespace game {

void gun::reflect(engine::ClassBuilder<gun>& c)
{
    c.field("gun_no", &gun::gun_no)
        .field("unlock_panel", &gun::unlock_panel)
        .field("locked_panel", &gun::locked_panel)
        .field("rewarddbtn", &gun::rewarddbtn)
        .field("temp", &gun::temp)
        .operation("active_panel", &gun::active_panel)
        .static_field("instance", &gun::instance);
}

void gun::on_start()
{
    menu::show(locked_panel, true);
    menu::show(unlock_panel, false);
    active_panel();
}

bool gun::owned() const
{
    // Numbers start at 1, so an entry left at the default 0 is never owned; with a range of 3,
    // entries 1 to 3 are.
    return gun_no >= 1 && gun_no <= menu::owned_guns(world());
}

void gun::active_panel()
{
    temp = menu::owned_guns(world());
    const bool own = owned();
    menu::show(locked_panel, !own);
    menu::show(unlock_panel, own);
}

} // namespace game

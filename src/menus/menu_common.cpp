/*
 * Small helpers shared by the menu classes: switching scene objects, sending the click message,
 * asking for an interstitial, and reading or raising stored progress. The object helpers test for
 * empty handles themselves, so callers can pass scene references unchecked. Where two stored
 * numbers describe the same progress, the higher one counts.
 */
#include "menus/menu_common.h"

#include <algorithm>

#include "gameplay/level_panels.h"
#include "platform/services/services.h"
#include "state/prefs.h"

namespace game::menu {

void show(const engine::Ref<engine::Object>& o, bool on)
{
    if (engine::Object* p = o.get())
        p->set_active(on);
}

void hide_all(const engine::List<engine::Ref<engine::Object>>& list)
{
    for (const auto& o : list)
        show(o, false);
}

bool show_entry(const engine::List<engine::Ref<engine::Object>>& list, int i, bool on)
{
    // The bounds are tested before list[i] is read, so an index beyond a shorter list, or an empty
    // slot, returns false and changes nothing.
    if (i < 0 || static_cast<std::size_t>(i) >= list.size() || !list[i])
        return false;
    list[i]->set_active(on);
    return true;
}

void click(const engine::World& world)
{
    if (const engine::Object* camera = world.find_with_tag("MainCamera"))
        camera->send("Click");
}

void interstitial(const engine::World& world)
{
    level_panels::request_interstitial(world);
}

void gated_interstitial(const engine::World& world, std::string_view key)
{
    if (level_panels::remote_flag(world, key))
        level_panels::request_interstitial(world);
}

int owned_guns(const engine::World& world)
{
    // With a stored range of 3 and "gun_no" at 5 this gives 5, so the vehicle being driven always
    // counts as owned.
    return std::max(prefs::get_int(world, kOwnedGunKey), prefs::get_int(world, "gun_no"));
}

void own_guns(engine::World& world, int n)
{
    level_panels::raise_int(world, kOwnedGunKey, n);
}

int unlocked_count(const engine::World& world, std::string_view key)
{
    const int stored = prefs::get_int(world, key);
    if (key == "Parking_level")
        return std::max(stored, prefs::get_int(world, level_panels::kParkingUnlockKey));
    return stored;
}

} // namespace game::menu

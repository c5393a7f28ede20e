// src/menus/menu_common.h
#pragma once

#include <string_view>

#include "platform/core/object.h"
#include "platform/core/world.h"

namespace game::menu {

// What the menu's classes share: switching scene objects, the menu click,
// adverts at the menu's points, and the owned-vehicle and unlocked-count
// rules that keep a player's progress from going down.

// Activates or deactivates a scene object; an empty handle changes nothing.
void show(const engine::Ref<engine::Object>& o, bool on);
// Every non-empty entry of a list deactivated.
void hide_all(const engine::List<engine::Ref<engine::Object>>& list);
// Entry i of a list shown when it exists and is set (false otherwise).
bool show_entry(const engine::List<engine::Ref<engine::Object>>& list, int i, bool on);

// The menu click: the message "Click" to the main camera's object.
void click(const engine::World& world);
// An interstitial when the advertising service is present.
void interstitial(const engine::World& world);
// An interstitial when the remote boolean `key` is true.
void gated_interstitial(const engine::World& world, std::string_view key);

// The owned range of vehicles is kept apart from the vehicle to drive
// ("gun_no"), so choosing a lower vehicle never relocks the higher ones.
inline constexpr std::string_view kOwnedGunKey = "gun_owned";
// Vehicles 1 to this are owned: the higher of the range and "gun_no".
int owned_guns(const engine::World& world);
// Raises the owned range to `n` (never lowers it).
void own_guns(engine::World& world, int n);

// The unlocked count a grid shows for its key: mode 4's "Parking_level" is
// also its current level, so its count is the higher of that and the
// never-lowered mode-4 count; every other key is its own count.
int unlocked_count(const engine::World& world, std::string_view key);

} // namespace game::menu

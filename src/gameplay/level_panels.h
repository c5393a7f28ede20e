// src/gameplay/level_panels.h
#pragma once

#include <string_view>

#include "platform/core/handle.h"
#include "platform/core/script_error.h"
#include "platform/core/world.h"

namespace game {
class interactiveSound;
}

namespace game::level_panels {

// What the level panel controllers share: the mode's keys and scenes, the
// control-scheme table, the loading panel, the vehicle, the reward and the
// unlocked counts, which never go down.

// The mode's current-level key: "level_no" (1), "snow_level" (3),
// "Parking_level" (4); empty for any other mode.
std::string_view level_key(int mode);
// The stored current level of the mode; 0 outside modes 1, 3 and 4.
int current_level(const engine::World& world, int mode);
// The gameplay scene of the mode: 4 (mode 1), 6 (mode 3), 5 (mode 4); -1 otherwise.
int scene_of_mode(int mode);

// The mode-4 unlocked count, apart from "Parking_level" (the mode's current
// level, which the grid's level buttons lower): it only rises.
inline constexpr std::string_view kParkingUnlockKey = "Parking_unlock_level";

// Writes the higher of the stored and the given value.
void raise_int(engine::World& world, std::string_view key, int value);
// "Parking_level" = value, and the mode-4 unlocked count raised to it.
void set_parking_level(engine::World& world, int value);
// "coins" += reward, clamped to the integer range (logged when it clamps).
void pay_reward(engine::World& world, int reward);

// Gives the loading panel's Loading the scene (waitTime 1, is_gamePlay) and
// shows the panel; it loads 6.5 game seconds after it first runs.
void show_loading(engine::Object& loading_panel, int scene_index);
// Asks for an interstitial when the advertising service is present; the
// level never waits for it.
void request_interstitial(const engine::World& world);
// A remote boolean; false without the service.
bool remote_flag(const engine::World& world, std::string_view key);

// The kit's input mode for a control scheme (0 buttons, 1 wheel, 2 tilt),
// through the table {0, 2, 1}; -1 for a scheme outside 0..2.
int kit_mode_of_scheme(int scheme);
// Puts the scene's kit input in the scheme's mode; a scheme outside 0..2
// or a scene without a kit input changes nothing.
void change_control(engine::World& world, int scheme);

// The control-scheme buttons of a pause panel: lights the scheme's indicator
// (only it) and stores "controls"; false, with nothing changed, for a scheme
// outside 0..2.
bool light_scheme(engine::World& world, const engine::List<engine::Ref<engine::Object>>& lights, int scheme);

// Entry `level` of a panel's coin table; 0, with a logged error naming the
// table, when it has no such entry.
int reward_at(const engine::List<int>& rewards, int level, std::string_view table);

// The scene's click sound (the object tagged "interactiveSound"), or empty.
engine::Ref<interactiveSound> click_sound(const engine::World& world);
// Plays it when there is one.
void click(const engine::Ref<interactiveSound>& sound);

// The end of a level, once `once` is set (then cleared): the remembered
// vehicle (the active one when there is one) is destroyed and the success or
// the fail panel, by GameManger's flags (cleared as read), takes the in-level
// panel's place. Each call stops the game's sounds.
void calculate_score(engine::World& world, engine::Ref<engine::Object>& vehicle, bool& once,
    const engine::Ref<engine::Object>& ingame_panel, const engine::Ref<engine::Object>& success_panel,
    const engine::Ref<engine::Object>& fail_panel);

// The active vehicle (tag "Player"), or nullptr.
engine::Object* vehicle(const engine::World& world);
// The vehicle's "All Audio Sources" child switched on or off; a vehicle
// without one is left as it is.
void set_vehicle_audio(const engine::World& world, bool on);

// The driven vehicle's music (the set-up's PlayerBGMusic at GameManger's
// gun_no), or nullptr when the table has none.
engine::Object* vehicle_music(const engine::World& world);
// Brings back a level that failed: the vehicle and its music, and, when the
// countdown ran out, `seconds` on it, so the level can go on.
void bring_back(engine::Object* vehicle, engine::World& world, float seconds);

} // namespace game::level_panels

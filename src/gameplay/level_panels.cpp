/*
 * Applies the state changes that the level panel controllers share, as free functions that keep
 * nothing here between calls. Progress, coins and the control scheme go through prefs, the outcome
 * through GameManger's static flags, and the vehicle is looked up by tag on each call. At the end
 * of a level calculate_score destroys the vehicle and swaps the panels. A revive goes through
 * bring_back instead, which can reactivate only a vehicle that has not been destroyed.
 */
#include "gameplay/level_panels.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "flow/Loading.h"
#include "gameplay/GameStarter.h"
#include "gameplay/Timer.h"
#include "platform/core/log.h"
#include "platform/physics/kit.h"
#include "platform/physics/physics_system.h"
#include "platform/services/services.h"
#include "presentation/interactiveSound.h"
#include "state/GameManager1.h"
#include "state/GameManger.h"
#include "state/prefs.h"

namespace game::level_panels {
namespace {
auto logger()
{
    return engine::log::get("gameplay");
}
} // namespace

std::string_view level_key(int mode)
{
    switch (mode) {
    case 1:
        return "level_no";
    case 3:
        return "snow_level";
    case 4:
        return "Parking_level";
    default:
        return {};
    }
}

int current_level(const engine::World& world, int mode)
{
    // The empty key marks a mode without progress and is tested here, so prefs is never asked for
    // a nameless entry.
    const std::string_view key = level_key(mode);
    return key.empty() ? 0 : prefs::get_int(world, key);
}

int scene_of_mode(int mode)
{
    switch (mode) {
    case 1:
        return 4;
    case 3:
        return 6;
    case 4:
        return 5;
    default:
        return -1;
    }
}

void raise_int(engine::World& world, std::string_view key, int value)
{
    // With 5 stored, 7 is written, 3 leaves the 5 and logs, and another 5 neither writes nor logs.
    const int stored = prefs::get_int(world, key);
    if (value > stored)
        prefs::set_int(world, key, value);
    else if (value < stored)
        logger()->info("'{}' stays {} (not lowered to {})", key, stored, value);
}

void set_parking_level(engine::World& world, int value)
{
    // This write may lower the value, the next one may not: replaying level 2 with 6 unlocked
    // stores 2 here and leaves the unlocked count at 6.
    prefs::set_int(world, "Parking_level", value);
    raise_int(world, kParkingUnlockKey, value);
}

void pay_reward(engine::World& world, int reward)
{
    // Added in 64 bits because an int sum could overflow before the clamp sees it. With 2147483647
    // coins and a reward of 100, the sum is 2147483747, the clamp gives 2147483647, and the
    // difference triggers the warning.
    const std::int64_t sum = std::int64_t { prefs::get_int(world, "coins") } + reward;
    const auto coins = static_cast<int>(
        std::clamp<std::int64_t>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    if (coins != sum)
        logger()->warn("coins: {} would leave the integer range; {} is stored", sum, coins);
    prefs::set_int(world, "coins", coins);
}

void show_loading(engine::Object& loading_panel, int scene_index)
{
    auto* loading = loading_panel.get_component<Loading>();
    if (!loading)
        engine::script_error("the loading panel {} has no Loading", loading_panel.path());
    // The fields are filled before the panel is activated, so a Loading that starts with the panel
    // already finds its scene.
    loading->scen_index = scene_index;
    loading->is_gamePlay = true;
    loading->waitTime = 1.0f;
    loading_panel.set_active(true);
}

void request_interstitial(const engine::World& world)
{
    if (auto* ads = engine::services::adverts(world))
        ads->request_interstitial();
}

bool remote_flag(const engine::World& world, std::string_view key)
{
    const auto* rc = engine::services::remote_config(world);
    return rc && rc->get_bool(key);
}

int kit_mode_of_scheme(int scheme)
{
    // Buttons, wheel, tilt in the kit's numbering (0 buttons, 1 tilt, 2 wheel).
    constexpr int kTable[3] = { 0, 2, 1 };
    // The range test guards the array index. Scheme 1 (wheel) gives 2 and scheme 2 (tilt) gives 1.
    return scheme >= 0 && scheme < 3 ? kTable[scheme] : -1;
}

void change_control(engine::World& world, int scheme)
{
    const int mode = kit_mode_of_scheme(scheme);
    if (mode < 0)
        return;
    auto* physics = world.get<engine::physics::PhysicsSystem>();
    engine::physics::MobileInput* input = physics ? physics->mobile_input() : nullptr;
    if (!input) {
        logger()->warn("control scheme {}: this scene has no kit input; nothing changes", scheme);
        return;
    }
    input->set_mode(mode);
}

bool light_scheme(engine::World& world, const engine::List<engine::Ref<engine::Object>>& lights, int scheme)
{
    if (scheme < 0 || scheme > 2)
        return false;
    // Needs entries 0 to 2 in the list. The kit input is untouched here; switching it is
    // change_control's part.
    for (int i = 0; i < 3; ++i)
        lights[i]->set_active(i == scheme);
    prefs::set_int(world, "controls", scheme);
    return true;
}

int reward_at(const engine::List<int>& rewards, int level, std::string_view table)
{
    // The level indexes the table directly, with no shift: ten entries serve levels 0 to 9, and
    // level 10 pays 0.
    if (level < 0 || static_cast<std::size_t>(level) >= rewards.size()) {
        logger()->error("{} has no entry for level {}; the reward is 0", table, level);
        return 0;
    }
    return rewards[level];
}

engine::Ref<interactiveSound> click_sound(const engine::World& world)
{
    if (engine::Object* o = world.find_with_tag("interactiveSound"))
        return engine::Ref<interactiveSound>(o->get_component<interactiveSound>());
    return {};
}

void click(const engine::Ref<interactiveSound>& sound)
{
    if (sound)
        sound->Click();
}

void calculate_score(engine::World& world, engine::Ref<engine::Object>& vehicle, bool& once,
    const engine::Ref<engine::Object>& ingame_panel, const engine::Ref<engine::Object>& success_panel,
    const engine::Ref<engine::Object>& fail_panel)
{
    GameManager1::is_sound_playing = false;
    // The qualified name is needed because the parameter hides the function. The reference is
    // replaced only when an active vehicle is found, so one that was switched off earlier stays
    // remembered and is still destroyed below.
    if (engine::Object* p = level_panels::vehicle(world))
        vehicle = *p;
    if (!once)
        return;
    if (vehicle)
        world.destroy(*vehicle);
    // Success is tested first, so it decides the panel if both flags are set.
    if (GameManger::is_success) {
        ingame_panel->set_active(false);
        success_panel->set_active(true);
        GameManger::is_success = false;
    } else if (GameManger::is_fail) {
        ingame_panel->set_active(false);
        fail_panel->set_active(true);
        GameManger::is_fail = false;
    }
    // Cleared even when neither flag was set; later calls then return before touching the vehicle
    // or the panels.
    once = false;
}

engine::Object* vehicle(const engine::World& world)
{
    return world.find_with_tag("Player");
}

void set_vehicle_audio(const engine::World& world, bool on)
{
    if (engine::Object* v = vehicle(world))
        if (engine::Object* audio = v->find_child("All Audio Sources"))
            audio->set_active(on);
}

engine::Object* vehicle_music(const engine::World&)
{
    // GameStarter's instance must exist by now; it is dereferenced unchecked. The entry found may
    // itself be empty, so callers test the result.
    const GameStarter& starter = *GameStarter::instance;
    const int n = GameManger::gun_no;
    if (n < 0 || static_cast<std::size_t>(n) >= starter.PlayerBGMusic.size()) {
        logger()->error("vehicle {} has no entry in GameStarter.PlayerBGMusic", n);
        return nullptr;
    }
    return starter.PlayerBGMusic[n].get();
}

void bring_back(engine::Object* vehicle, engine::World& world, float seconds)
{
    // Destruction can be pending while the pointer still resolves, and such a vehicle must not be
    // switched on again.
    if (vehicle && !vehicle->is_destroy_pending())
        vehicle->set_active(true);
    if (engine::Object* music = vehicle_music(world))
        music->set_active(true);
    // Only a countdown that ran out is refilled: with 12 seconds left it keeps 12, at 0 it gets
    // the given seconds.
    if (Timer* timer = Timer::instance.get(); timer && timer->StartTime <= 0.0f)
        timer->StartTime = seconds;
}

} // namespace game::level_panels

/*
 * Shows rewarded adverts and pays what they earn. A button's id goes into _ID, ShowRewarded
 * freezes time, mutes the sound and hands the advert service a callback, and a watched advert
 * leads through OnEndRewardedAds to pay. pay calls an operation on a component of the scene, or
 * falls back to pay_into_store when the target is absent. If the dispatcher is gone by the time
 * the advert ends, the callback goes to pay_into_store directly.
 */
#include "services/RewardManager.h"

#include <array>
#include <optional>
#include <string_view>

#include "gameplay/ingamegui.h"
#include "gameplay/level_panels.h"
#include "gameplay/snowingamegui.h"
#include "platform/audio/audio_components.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/services/services.h"
#include "platform/ui/notice.h"
#include "services/IdSetter.h"
#include "state/prefs.h"

namespace game {
namespace {
namespace lp = level_panels;

auto logger()
{
    return engine::log::get("services");
}

// Who shows a reward: the class and the operation a button would call.
struct Target {
    std::string_view cls;
    std::string_view operation;
};

// The position in the table is the reward id, so entries must not be reordered. Both strings are
// looked up at run time and must match the registered class and operation names.
constexpr std::array<Target, 6> kTargets = { {
    { "show_value", "getcoins" },
    { "weaponSelection", "rewardcar" },
    { "parkinglevelselection", "lvllck" },
    { "snowlevel_selection2", "lvllck1" },
    { "snowlevel_selection", "lvllck2" },
    { "show_value", "getcoinss" },
} };

bool known(int id)
{
    // Guards the table index: with six entries, ids 0 to 5 pass, while -1, 6 and 7 do not.
    return id >= 0 && id < static_cast<int>(kTargets.size());
}

// The live component of that class in the scene: an active one first, else
// one on an inactive object (a grid whose panel is hidden).
engine::Component* find_target(const engine::World& world, std::string_view cls)
{
    const engine::ClassInfo* info = engine::registry().find(cls);
    // An unregistered class gives the same result as one absent from the scene, so pay falls back
    // to the store in both cases.
    if (!info)
        return nullptr;
    if (engine::Component* c = world.find_first(*info))
        return c;
    const auto all = world.find_all(*info);
    return all.empty() ? nullptr : all.front();
}

// One more unlocked level: the count + 1, or 2 from 0.
int one_more(int count)
{
    // Counts of 0 and 1 both become 2, and 3 becomes 4; adding one to a stored 0 would give only
    // 1.
    return count == 0 ? 2 : count + 1;
}

// The level panel controller of the scene, for the revive.
engine::Component* panel_controller()
{
    if (ingamegui* gui = ingamegui::instance.get())
        return gui;
    if (snowingamegui* gui = snowingamegui::instance.get())
        return gui;
    return nullptr;
}

// The in-level reward button goes once it paid: the academy controller's
// rwrddd, else (the snow panels keep no such field) the buttons for reward 5.
void hide_level_reward_button(const engine::World& world)
{
    if (ingamegui* gui = ingamegui::instance.get(); gui && gui->rwrddd) {
        gui->rwrddd->set_active(false);
        return;
    }
    bool hidden = false;
    for (engine::Component* c : world.find_all(engine::registry().get<IdSetter>()))
        if (static_cast<IdSetter*>(c)->ID == 5) {
            c->object().set_active(false);
            hidden = true;
        }
    if (!hidden)
        logger()->info("reward 5: no in-level reward button to hide");
}

engine::audio::Mixer* mixer(const engine::World& world)
{
    auto* audio = world.get<engine::audio::AudioSystem>();
    // Without an audio system there is no mixer, and ShowRewarded then skips muting and restoring.
    return audio ? &audio->mixer() : nullptr;
}

} // namespace

void RewardManager::reflect(engine::ClassBuilder<RewardManager>& c)
{
    // ShowRewarded's callback calls OnEndRewardedAds by this string, so the two must change
    // together.
    c.field("_ID", &RewardManager::_ID)
        .operation("OnEndRewardedAds", &RewardManager::OnEndRewardedAds)
        .operation("ShowRewarded", &RewardManager::ShowRewarded)
        .static_field("Instance", &RewardManager::Instance);
}

void RewardManager::on_awake()
{
    Instance = this;
}

void RewardManager::OnEndRewardedAds()
{
    // The id is taken and cleared before anything is paid, so a second call for the same advert
    // finds kNoReward and pays nothing.
    const int id = std::exchange(_ID, kNoReward);
    if (id == kNoReward) {
        logger()->info("a rewarded advert ended with no reward set: nothing to pay");
        return;
    }
    pay(id);
}

void RewardManager::pay(int id)
{
    // The revive's id 7 lies outside kTargets, so it is handled before the known check, which
    // would otherwise reject it.
    if (id == kRevive) {
        if (engine::Component* gui = panel_controller())
            world().call(*gui, "ads_vatach_revive");
        else
            logger()->warn("revive watched, but this scene has no level to continue");
        return;
    }
    if (!known(id)) {
        logger()->info("reward id {} pays nothing", id);
        return;
    }
    const Target& t = kTargets[static_cast<std::size_t>(id)];
    if (engine::Component* target = find_target(world(), t.cls)) {
        world().call(*target, t.operation);
    } else {
        logger()->info("reward {}: no {} in this scene to show it; paid into the store", id, t.cls);
        pay_into_store(world(), id);
    }
    // Runs whether the coins went through show_value or into the store, so the button goes in both
    // cases.
    if (id == 5)
        hide_level_reward_button(world());
}

void RewardManager::pay_into_store(engine::World& world, int id)
{
    switch (id) {
    case 0:
        lp::pay_reward(world, 500);
        break;
    case 1:
        logger()->warn("reward 1 (the garage's vehicle) cannot be paid without the garage: nothing paid");
        break;
    case 2:
        prefs::set_int(world, "unlock_level", one_more(prefs::get_int(world, "unlock_level")));
        break;
    case 3:
        prefs::set_int(world, "snowunlock_level", one_more(prefs::get_int(world, "snowunlock_level")));
        break;
    case 4: {
        // Mode 4's unlocked count lives apart from its current level.
        const int count
            = std::max(prefs::get_int(world, lp::kParkingUnlockKey), prefs::get_int(world, "Parking_level"));
        // The larger of the two stored values is the base: with 3 under the unlock key and 5 under
        // Parking_level, the value passed on is 6.
        lp::raise_int(world, lp::kParkingUnlockKey, one_more(count));
        break;
    }
    case 5:
        lp::pay_reward(world, 1000);
        break;
    // Reached when a revive advert ends after its dispatcher is gone; pay deals with a revive
    // itself and never sends it here.
    case kRevive:
        logger()->warn("a revive was watched after its level closed: nothing to continue");
        break;
    default:
        logger()->info("reward id {} pays nothing", id);
        break;
    }
}

void RewardManager::request(int id)
{
    RewardManager* manager = Instance.get();
    if (!manager) {
        logger()->warn("no reward dispatcher in this scene: no rewarded advert for reward {}", id);
        return;
    }
    // The id has to be set first, because ShowRewarded reads it from _ID.
    manager->_ID = id;
    manager->ShowRewarded();
}

void RewardManager::ShowRewarded()
{
    engine::World& w = world();
    auto* ads = engine::services::adverts(w);
    if (!ads) {
        logger()->info("no advertising service: no rewarded advert");
        return;
    }
    // The id, time scale and volume are read before the game is frozen and muted; read later, the
    // scale and volume would be 0 and restore would put those back.
    const int id = _ID;
    const float scale = w.time().scale;
    engine::audio::Mixer* m = mixer(w);
    const std::optional<float> volume = m ? std::optional(m->master_volume()) : std::nullopt;
    // Still and silent while the advert is on show.
    w.set_time_scale(0.0f);
    if (m)
        m->set_master_volume(0.0f);
    // The callback may run long after this method returns, so the mixer is looked up again rather
    // than kept as a pointer. The world is held by reference and must outlive the advert.
    auto restore = [&w, volume](bool same_scene, float old_scale) {
        if (auto* mx = mixer(w); mx && volume)
            mx->set_master_volume(*volume);
        if (same_scene)
            w.set_time_scale(old_scale);
    };
    const bool shown = ads->show_rewarded(
        [&w, self = engine::Ref<RewardManager>(*this), id, scale, restore](bool watched) {
            RewardManager* live = self.get();
            // A new scene set its own time; only the sound is ours to put back.
            restore(live != nullptr, scale);
            if (!watched) {
                logger()->info("rewarded advert not watched to the end: reward {} not paid", id);
                return;
            }
            if (live) {
                // Another button may have changed _ID since the request, so the id the advert was
                // started for is put back before OnEndRewardedAds reads it.
                live->_ID = id;
                w.call(*live, "OnEndRewardedAds");
            } else {
                logger()->warn(
                    "rewarded advert for reward {} ended after its scene closed: paid into the store", id);
                w.guard(nullptr, "rewarded advert", [&] { pay_into_store(w, id); });
            }
        });
    // A refused advert is undone here at once, still in the same scene, so the time scale is
    // restored along with the sound. _ID keeps its value.
    if (!shown) {
        restore(true, scale);
        logger()->info("no rewarded advert could be shown: reward {} not paid", id);
        if (auto* notice = w.get<engine::ui::Notice>())
            notice->show("No advert is available right now. Try again in a moment.", 3.0);
    }
}

} // namespace game

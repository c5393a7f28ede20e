// src/services/RewardManager.h
#pragma once

#include "platform/core/behaviour.h"

namespace game {

// The rewarded adverts' dispatcher, one per scene: the pressed reward button
// sets `_ID` (IdSetter) and asks for the advert (ShowRewarded); the advert
// watched to the end pays that id once (OnEndRewardedAds) and clears it.
//
//   0  +500 coins          show_value.getcoins, else into the store
//   1  the garage's car    weaponSelection.rewardcar, else nothing (logged)
//   2  one more easy level  parkinglevelselection.lvllck, else into the store
//   3  one more hard level  snowlevel_selection2.lvllck1, else into the store
//   4  one more medium level snowlevel_selection.lvllck2, else into the store
//   5  +1000 coins         show_value.getcoinss, else into the store; then
//                          the in-level reward button is hidden
//   7  the revive          the level panel controller's ads_vatach_revive
//   any other id pays nothing.
//
// Each target is found by class anywhere in the scene, active or not, and
// called by operation name, as a button binding would. An advert request
// carries the id it was started with: a completion that arrives after the
// scene changed pays that id into the store (logged). While the advert is on
// show the game stands still and is silent; however it ends, the time scale
// and the sound are put back.
class RewardManager final : public engine::Behaviour {
public:
    static constexpr int kNoReward = -1;
    static constexpr int kRevive = 7;

    // The newest dispatcher, set when it is created.
    static inline engine::Ref<RewardManager> Instance;

    int _ID = kNoReward; // the reward of the button pressed last

    // Pays the reward of `_ID` and clears it.
    void OnEndRewardedAds();
    // Asks for a rewarded advert that will pay the present `_ID`.
    void ShowRewarded();

    // As a reward button with that id would: the scene's dispatcher asks for
    // the advert. Logged and skipped without a dispatcher.
    static void request(int id);

    // The reward's effect straight on the store, for a completion whose scene
    // is gone or whose target is not in the scene.
    static void pay_into_store(engine::World& world, int id);

    static void reflect(engine::ClassBuilder<RewardManager>& c);

private:
    void on_awake() override;
    void pay(int id);
};

} // namespace game

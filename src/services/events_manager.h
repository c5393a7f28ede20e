// src/services/events_manager.h
#pragma once

#include <string_view>

#include "platform/core/behaviour.h"

namespace game {

// The analytics reporter: one operation per event of the player's way
// through menus and levels. Its object outlives scene loads. Per-mode events
// read "mode" at the call and send nothing outside modes 1, 3 and 4; their
// store writes happen whatever the mode.
class events_manager final : public engine::Behaviour {
public:
    static inline engine::Ref<events_manager> instance;

    void level_up_event(int levelNo);
    void level_complete_event(int levelNo);
    void level_Failed_event(int levelNo);
    void play_btn_event();
    void CarSelection();
    void car_selected_event(int carno);
    void ModeSelection();
    void car_buy_event(int carno);
    void car_reward_event(int carno);
    void ModeNum(int i);
    void LevelSelection();
    void LevelSelectNum(int no);
    void nexttoGameplay(int no);
    void gamePlaystart(int no);
    void gamePlayPaused(int no);
    void levelComplete(int no);
    void CompleteNext();
    void levelfail(int no);
    // Advert outcomes; nothing in the game calls them yet.
    void interstitial_shown_network1();
    void rewarded_shown_network2();
    void rewarded_failed_network1();
    void rewarded_shown_network1();
    void interstitial_shown_network2();

    static void reflect(engine::ClassBuilder<events_manager>& c);

private:
    void on_awake() override;
};

// The "GamePlay" custom event of the second analytics service, with one
// named integer; skipped when analytics is off.
void report_gameplay(const engine::World& world, std::string_view parameter, int value);

} // namespace game

/*
 * Turns calls from the menus and levels into analytics event names and sends them through the
 * world's analytics service. Names without a parameter go through three local helpers: one sends,
 * one sends and logs, and one first picks a prefix from the stored "mode". Some operations chain
 * to the event of the next menu screen, and three also write "enterfirst" to the store. Without an
 * analytics service the events are dropped, while log lines and store writes still happen.
 */
#include "services/events_manager.h"

#include <string>

#include <fmt/format.h>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/services/services.h"
#include "state/prefs.h"

namespace game {
namespace {
void send_event(const engine::World& world, std::string_view name)
{
    // The service is looked up at each call, so nothing here holds a pointer to it between events.
    if (auto* a = engine::services::analytics(world))
        a->log_event(name);
}

// Sends the event and writes its name to the log, as the reporter does for
// the menu and level events.
void send_logged(const engine::World& world, std::string_view name)
{
    send_event(world, name);
    // The name is logged at error level whether or not a service took the event, so a log line
    // does not prove that it was sent.
    engine::log::get("services")->error("{}", name);
}

// The per-mode prefixes: easy (1), hard (3), medium (4).
void send_by_mode(const engine::World& world, const char* easy, const char* hard, const char* medium, int n)
{
    // A missing "mode" or a missing store reads 0, which matches no prefix, so nothing is sent or
    // logged.
    const int mode = prefs::get_int(world, "mode");
    // With levelfail's prefixes, mode 3 and n 5 give "Level_hard_failed_5", while mode 2 gives no
    // prefix. Callers must keep the order easy, hard, medium: the three share one type, so a swap
    // would compile and send wrong names.
    const char* prefix = mode == 1 ? easy : mode == 3 ? hard : mode == 4 ? medium : nullptr;
    if (prefix)
        send_logged(world, fmt::format("{}{}", prefix, n));
}
} // namespace

void report_gameplay(const engine::World& world, std::string_view parameter, int value)
{
    if (auto* a = engine::services::analytics(world))
        a->log_custom("GamePlay", { { std::string(parameter), value } });
}

void events_manager::reflect(engine::ClassBuilder<events_manager>& c)
{
    // Callers outside C++ reach the operations by these strings, as the automation protocol's
    // invoke does with "level_up_event", so a renamed method must keep its string.
    c.operation("level_up_event", &events_manager::level_up_event)
        .operation("level_complete_event", &events_manager::level_complete_event)
        .operation("level_Failed_event", &events_manager::level_Failed_event)
        .operation("play_btn_event", &events_manager::play_btn_event)
        .operation("CarSelection", &events_manager::CarSelection)
        .operation("car_selected_event", &events_manager::car_selected_event)
        .operation("ModeSelection", &events_manager::ModeSelection)
        .operation("car_buy_event", &events_manager::car_buy_event)
        .operation("car_reward_event", &events_manager::car_reward_event)
        .operation("ModeNum", &events_manager::ModeNum)
        .operation("LevelSelection", &events_manager::LevelSelection)
        .operation("LevelSelectNum", &events_manager::LevelSelectNum)
        .operation("nexttoGameplay", &events_manager::nexttoGameplay)
        .operation("gamePlaystart", &events_manager::gamePlaystart)
        .operation("gamePlayPaused", &events_manager::gamePlayPaused)
        .operation("levelComplete", &events_manager::levelComplete)
        .operation("CompleteNext", &events_manager::CompleteNext)
        .operation("levelfail", &events_manager::levelfail)
        .operation("interstitial_shown_network1", &events_manager::interstitial_shown_network1)
        .operation("rewarded_shown_network2", &events_manager::rewarded_shown_network2)
        .operation("rewarded_failed_network1", &events_manager::rewarded_failed_network1)
        .operation("rewarded_shown_network1", &events_manager::rewarded_shown_network1)
        .operation("interstitial_shown_network2", &events_manager::interstitial_shown_network2)
        .static_field("instance", &events_manager::instance);
}

void events_manager::on_awake()
{
    // The last events_manager to wake becomes `instance`, since no earlier value is checked.
    instance = this;
    world().keep_on_load(object());
}

void events_manager::level_up_event(int levelNo)
{
    // The level travels as a parameter here, not inside the name, so one event name serves every
    // level and no range check is applied.
    if (auto* a = engine::services::analytics(world()))
        a->log_event("level_up", "level", levelNo);
}

void events_manager::level_complete_event(int levelNo)
{
    // Levels 1 to 6 have this event; 0 or 7 sends nothing. The spelling is part of the event's
    // name, so changing it would start a separate event in the analytics.
    if (levelNo >= 1 && levelNo <= 6)
        send_event(world(), fmt::format("Level_{}_completed_succefully", levelNo));
}

void events_manager::level_Failed_event(int levelNo)
{
    // Same range as the completed event, and likewise sent without a log line.
    if (levelNo >= 1 && levelNo <= 6)
        send_event(world(), fmt::format("Level_{}_Failed", levelNo));
}

void events_manager::play_btn_event()
{
    send_logged(world(), "Play_button");
    // One press reports two events in this order, "Play_button" and then "CarSelection", so a
    // caller that also calls CarSelection would count that screen twice.
    CarSelection();
}

void events_manager::CarSelection()
{
    send_logged(world(), "CarSelection");
}

void events_manager::car_selected_event(int carno)
{
    send_logged(world(), fmt::format("Car_selecion_Num_{}", carno));
    // Choosing a car also reports the mode screen that follows; buying or being rewarded a car
    // does not.
    ModeSelection();
}

void events_manager::ModeSelection()
{
    send_logged(world(), "ModeSelection");
}

void events_manager::car_buy_event(int carno)
{
    send_logged(world(), fmt::format("Car_buy_Num_{}", carno));
}

void events_manager::car_reward_event(int carno)
{
    send_logged(world(), fmt::format("Car_rewardad_Num_{}", carno));
}

void events_manager::ModeNum(int i)
{
    // The mode comes from the argument and is not stored here, while the per-mode events read
    // "mode" from the store, so the two agree only if the store is written elsewhere.
    if (i == 1)
        send_logged(world(), "Mode_easy_slct");
    else if (i == 3)
        send_logged(world(), "Mode_hard_slct");
    else if (i == 4)
        send_logged(world(), "Mode_medium_slct");
    // Runs for every i: a value of 2 sends "LevelSelection" alone.
    LevelSelection();
}

void events_manager::LevelSelection()
{
    send_logged(world(), "LevelSelection");
}

void events_manager::LevelSelectNum(int no)
{
    send_by_mode(
        world(), "Level_slct_easy_Level_NO", "Level_slct_hard_Level_NO", "Level_slct_medium_Level_NO", no);
}

void events_manager::nexttoGameplay(int no)
{
    send_by_mode(world(), "Level_easy_next_to_gameplay_no_", "Level_hard_next_to_gameplay_no_",
        "Level_medium_next_to_gameplay_no_", no);
    // Set to 0 here and in CompleteNext, and to 1 in gamePlaystart, so the order of those calls
    // decides what a reader of the key finds.
    prefs::set_int(world(), "enterfirst", 0);
}

void events_manager::gamePlaystart(int no)
{
    send_by_mode(
        world(), "mode_easy_gameplay_start_", "mode_hard_gameplay_start_", "mode_medium_gameplay_start_", no);
    prefs::set_int(world(), "enterfirst", 1);
}

void events_manager::gamePlayPaused(int no)
{
    send_by_mode(world(), "mode_easy_gameplay_pausebtn_", "mode_hard_gameplay_pausebtn_",
        "mode_medium_gameplay_pausebtn_", no);
}

void events_manager::levelComplete(int no)
{
    // Unlike level_complete_event, this puts the mode in the name and sets no limit on the level:
    // mode 4 and level 12 give "Level_medium_completed_12".
    send_by_mode(world(), "Level_easy_completed_", "Level_hard_completed_", "Level_medium_completed_", no);
}

void events_manager::CompleteNext()
{
    send_logged(world(), "CompleteNext");
    prefs::set_int(world(), "enterfirst", 0);
}

void events_manager::levelfail(int no)
{
    send_by_mode(world(), "Level_easy_failed_", "Level_hard_failed_", "Level_medium_failed_", no);
}

void events_manager::interstitial_shown_network1()
{
    // The advert outcomes use send_event directly, so their names are not logged.
    send_event(world(), "Interstitial_Shown_Network1");
}
void events_manager::rewarded_shown_network2()
{
    send_event(world(), "Rewarded_Shown_Network2");
}
void events_manager::rewarded_failed_network1()
{
    send_event(world(), "Rewarded_Failed_Network1");
}
void events_manager::rewarded_shown_network1()
{
    send_event(world(), "Rewarded_Shown_Network1");
}
void events_manager::interstitial_shown_network2()
{
    send_event(world(), "Interstitial_Shown_Network2");
}

} // namespace game

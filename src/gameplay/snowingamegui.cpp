/*
 * Drives the panels around a level: pause, failure, revive, win and the move to the next level.
 * Pausing and failing set the time scale to 0, and resuming or reviving sets it back to 1. A
 * failure hides the vehicle but keeps a reference to it, so that a revive can bring back the same
 * one. A win only displays the reward; paying it and unlocking levels wait until the next button
 * is pressed. The level being played comes from GameStarter, while progress is kept in the
 * preferences.
 */
#include "gameplay/snowingamegui.h"

#include <string>

#include "flow/Loading.h"
#include "gameplay/GameStarter.h"
#include "gameplay/level_panels.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/services/services.h"
#include "presentation/interactiveSound.h"
#include "services/RewardManager.h"
#include "services/events_manager.h"
#include "state/GameManager1.h"
#include "state/GameManger.h"
#include "state/prefs.h"

namespace game {
namespace {
namespace lp = level_panels;

// The unlocked count the bookkeeping tops out at (the mode-1 grid's total).
constexpr int kTotelLevel = 20;
// The snow scene: "next" plays the following snow level there.
constexpr int kSnowSceneIndex = 6;

auto logger()
{
    return engine::log::get("gameplay");
}
} // namespace

void snowingamegui::reflect(engine::ClassBuilder<snowingamegui>& c)
{
    // The operation "control_change" is bound to change_control, not to the control_change(world,
    // temp) that control_btn_pressed calls.
    c.field("disable_obj", &snowingamegui::disable_obj)
        .field("ingame_panel", &snowingamegui::ingame_panel)
        .field("pause_panel", &snowingamegui::pause_panel)
        .field("fail_panel", &snowingamegui::fail_panel)
        .field("level_success", &snowingamegui::level_success)
        .field("loading_panel", &snowingamegui::loading_panel)
        .field("control_active", &snowingamegui::control_active)
        .field("LevelReward", &snowingamegui::LevelReward)
        .field("coins_txt", &snowingamegui::coins_txt)
        .field("petrol_bar", &snowingamegui::petrol_bar)
        .field("fill_bar", &snowingamegui::fill_bar)
        .field("resume_panel", &snowingamegui::resume_panel)
        .field("sceneNo", &snowingamegui::sceneNo)
        .operation("Win_game", &snowingamegui::Win_game)
        .operation("fail_game", &snowingamegui::fail_game)
        .operation("paused_btn_pressed", &snowingamegui::paused_btn_pressed)
        .operation("resume_btn_pressed", &snowingamegui::resume_btn_pressed)
        .operation("home_btn_pressed", &snowingamegui::home_btn_pressed)
        .operation("next_btn_pressed", &snowingamegui::next_btn_pressed)
        .operation("restart_btn_pressed", &snowingamegui::restart_btn_pressed)
        .operation("control_btn_pressed", &snowingamegui::control_btn_pressed)
        .operation("control_change", &snowingamegui::change_control)
        .operation("control_btn", &snowingamegui::control_btn)
        .operation("back_control_btn_pressed", &snowingamegui::back_control_btn_pressed)
        .operation("resume_me", &snowingamegui::resume_me)
        .operation("ads_vatach_revive", &snowingamegui::ads_vatach_revive)
        .operation("off_all_panels", &snowingamegui::off_all_panels)
        .operation("set_value", &snowingamegui::set_value)
        .operation("Calculate_score", &snowingamegui::Calculate_score)
        .operation("reset_cars", &snowingamegui::reset_cars)
        .operation("reward_watach_btn_pressed", &snowingamegui::reward_watach_btn_pressed)
        .operation("onrewad_add_loaded", &snowingamegui::onrewad_add_loaded)
        .static_field("instance", &snowingamegui::instance);
}

void snowingamegui::on_enable()
{
    // Cleared per activation, so each activation can request one interstitial on failure. The mode
    // is cached here as well; a later change of the preference is not seen until the next
    // activation.
    m_oncefailed = false;
    instance = this;
    m_mode = prefs::get_int(world(), "mode");
}

void snowingamegui::on_start()
{
    if (m_mode == 3)
        report_gameplay(world(), "M3_LevelStart", prefs::get_int(world(), "snow_level"));
    for (const auto& o : disable_obj)
        if (o)
            o->set_active(true);
    m_intrcsound = lp::click_sound(world());
    const int controls = prefs::get_int(world(), "controls");
    // The saved scheme goes through the same path as a button press, so the lit button and the
    // active controls agree from the start.
    control_btn_pressed(controls);
    logger()->info("control no: {}", controls);
}

// A pause hides ingame_panel, so losing focus again while paused does not run the pause a second
// time.
void snowingamegui::on_focus(bool focused)
{
    // As the academy panels: only a running level pauses.
    if (!focused && GameManager1::is_start_game && ingame_panel && ingame_panel->active_in_hierarchy())
        paused_btn_pressed();
}

// The level GameStarter is running, as opposed to the saved snow_level, which next_btn_pressed
// moves on. It needs a live GameStarter instance.
int snowingamegui::played_level() const
{
    return GameStarter::instance->level_no;
}

int snowingamegui::reward_of_played() const
{
    return lp::reward_at(LevelReward, played_level(), "snowingamegui.LevelReward");
}

void snowingamegui::click()
{
    lp::click(m_intrcsound);
}

void snowingamegui::control_change(engine::World& world, int temp)
{
    lp::change_control(world, temp);
}

void snowingamegui::control_btn_pressed(int no)
{
    lp::light_scheme(world(), control_active, no);
    control_change(world(), no);
}

void snowingamegui::control_btn()
{
    pause_panel->set_active(false);
    click();
}

void snowingamegui::back_control_btn_pressed()
{
    pause_panel->set_active(true);
    click();
}

void snowingamegui::paused_btn_pressed()
{
    // The flag is for behaviours that watch it themselves, such as police_siran; the vehicle's
    // audio is switched separately below.
    GameManager1::is_sound_playing = false;
    GameStarter::instance->showLevelno->set_active(false);
    click();
    ingame_panel->set_active(false);
    pause_panel->set_active(true);
    lp::set_vehicle_audio(world(), false);
    // Stops game time only: waits on real time and movement on unscaled time, such as the walking
    // characters, go on.
    world().set_time_scale(0.0f);
}

void snowingamegui::resume_btn_pressed()
{
    click();
    GameManager1::is_sound_playing = true;
    lp::set_vehicle_audio(world(), true);
    world().set_time_scale(1.0f);
    ingame_panel->set_active(true);
    pause_panel->set_active(false);
}

void snowingamegui::fail_game()
{
    GameManager1::is_start_game = false;
    ingame_panel->set_active(false);
    world().set_time_scale(0.0f);
    if (engine::Object* music = lp::vehicle_music(world()))
        music->set_active(false);
    engine::Object* v = lp::vehicle(world());
    if (!v)
        return; // failed already: nothing is shown or reported twice
    // Kept before the vehicle is hidden, because a later lookup is not expected to find it;
    // ads_vatach_revive needs this reference.
    m_failed_vehicle = *v;
    v->set_active(false);
    fail_panel->set_active(true);
    // The advert is requested at the first failure only, while levelfail is reported for each
    // failure that still finds a vehicle, including one after a revive.
    if (!m_oncefailed) {
        lp::request_interstitial(world());
        m_oncefailed = true;
    }
    if (events_manager::instance)
        events_manager::instance->levelfail(lp::current_level(world(), m_mode));
}

void snowingamegui::resume_me()
{
    world().set_time_scale(0.0f);
    // With this cleared, losing focus does not open the pause panel over the revive offer.
    GameManager1::is_start_game = false;
    resume_panel->set_active(true);
    ingame_panel->set_active(false);
}

void snowingamegui::ads_vatach_revive()
{
    world().set_time_scale(1.0f);
    for (const auto& bar : { petrol_bar, fill_bar })
        if (bar)
            bar->set_fill_amount(1.0f);
    resume_panel->set_active(false);
    // The level goes on: the fail panel goes, the vehicle and its music come
    // back and a countdown that ran out gets the level's time again.
    fail_panel->set_active(false);
    const GameStarter& starter = *GameStarter::instance;
    const int level = played_level();
    // A level outside the list gets 0 s: with 3 entries, levels 0 to 2 have their own time, while
    // -1 and 3 give 0. The sign is tested before the cast because a negative int would turn into a
    // huge unsigned value.
    const float seconds = level >= 0 && static_cast<std::size_t>(level) < starter.LevelTime.size()
        ? static_cast<float>(starter.LevelTime[level])
        : 0.0f;
    lp::bring_back(m_failed_vehicle.get(), world(), seconds);
    // Dropped once used, so the next failure stores its own vehicle.
    m_failed_vehicle = {};
    ingame_panel->set_active(true);
    GameManager1::is_start_game = true;
}

void snowingamegui::reward_watach_btn_pressed()
{
    // The revive offer's advert, through the scene's reward dispatcher:
    // watched to the end, it revives (ads_vatach_revive); skipped or never
    // back, the offer stays with its retry and home buttons.
    RewardManager::request(RewardManager::kRevive);
}

void snowingamegui::Win_game()
{
    if (m_mode == 3)
        report_gameplay(world(), "M3_LevelWin", prefs::get_int(world(), "snow_level"));
    // m_once limits the switch to the success panel to one run. The report above and the advert
    // request below lie outside it and happen on each call.
    if (m_once) {
        if (engine::Object* music = lp::vehicle_music(world()))
            music->set_active(false);
        if (engine::Object* v = lp::vehicle(world()))
            v->set_active(false);
        ingame_panel->set_active(false);
        level_success->set_active(true);
        coins_txt->set_text(std::to_string(reward_of_played()));
        m_once = false;
        logger()->info("snow level {} won", played_level());
    }
    lp::request_interstitial(world());
}

void snowingamegui::set_value()
{
    // Paid before the early return, so replaying a level that is already unlocked earns its reward
    // too.
    lp::pay_reward(world(), reward_of_played());
    m_level_no = prefs::get_int(world(), "snowunlock_level");
    // m_level_no holds the saved unlocked count; a level number below it has nothing new to
    // unlock.
    if (GameManager1::level_no < m_level_no)
        return;
    // The value handed over is capped at kTotelLevel: a count of 7 passes 7, a count of 23 passes
    // 20.
    lp::raise_int(world(), "snowunlock_level", m_level_no < kTotelLevel ? m_level_no : kTotelLevel);
}

void snowingamegui::next_btn_pressed()
{
    if (m_mode == 3) {
        logger()->info("mode3");
        // The loading panel is configured first and shown only by the last line, so it appears
        // with the snow scene already chosen.
        if (auto* loading = loading_panel->get_component<Loading>()) {
            loading->scen_index = kSnowSceneIndex;
            loading->is_gamePlay = true;
            loading->waitTime = 1.0f;
        }
    }
    // Has to run before the raise_int below, because it refreshes m_level_no from the preferences.
    set_value();
    // This hides the loading panel along with the others, so activating that panel has to come
    // afterwards.
    off_all_panels();
    click();
    // With a saved count of 4, this passes 5.
    lp::raise_int(world(), "snowunlock_level", m_level_no + 1);
    // Based on the level just played, not on the unlocked count: after level 3 the saved level is
    // 4, even when later ones are already open.
    prefs::set_int(world(), "snow_level", played_level() + 1);
    GameStarter::instance->initial_level();
    loading_panel->set_active(true);
}

void snowingamegui::restart_btn_pressed()
{
    click();
    // Unlike next_btn_pressed, this passes the scene set in sceneNo and leaves the saved progress
    // alone.
    lp::show_loading(*loading_panel, sceneNo);
}

void snowingamegui::home_btn_pressed()
{
    off_all_panels();
    click();
    // No scene index is set on this path, so the panel loads with the settings it already has.
    loading_panel->set_active(true);
}

void snowingamegui::off_all_panels()
{
    ingame_panel->set_active(false);
    pause_panel->set_active(false);
    fail_panel->set_active(false);
    level_success->set_active(false);
    loading_panel->set_active(false);
}

void snowingamegui::Calculate_score()
{
    // Passes the same m_once that Win_game clears, so after a win shown there the shared scoring
    // receives false.
    lp::calculate_score(world(), m_player, m_once, ingame_panel, level_success, fail_panel);
}

void snowingamegui::reset_cars()
{
    click();
}

} // namespace game

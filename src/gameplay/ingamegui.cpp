/*
 * Drives a level's panels and its outcome: pause, fail, win, revive, and the ways on to the next
 * level, a restart or the main menu. Enabling caches the mode, which selects the scene to load and
 * gates the analytics, and on_start looks up the revive time of the played level. A fail remembers
 * the vehicle it hides so that a revive can bring it back. The next buttons share begin_next and
 * finish_next and store their own level numbers in between. The start flag and the in-game panel
 * together tell on_focus whether a level is running.
 */
#include "gameplay/ingamegui.h"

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

// The unlocked count the win bookkeeping tops out at (the mode-1 grid's total).
constexpr int kTotelLevel = 20;
constexpr int kMainMenuIndex = 3;

auto logger()
{
    return engine::log::get("gameplay");
}

// Gates the pause, fail and win events and the choice of scene by mode; in other modes the panels
// still work but those events are not sent.
bool academy_mode(int mode)
{
    return mode == 1 || mode == 3 || mode == 4;
}
} // namespace

// The operation control_change is bound to change_control, because the function named
// control_change also takes the world as an argument.
void ingamegui::reflect(engine::ClassBuilder<ingamegui>& c)
{
    c.field("disable_obj", &ingamegui::disable_obj)
        .field("ingame_panel", &ingamegui::ingame_panel)
        .field("pause_panel", &ingamegui::pause_panel)
        .field("fail_panel", &ingamegui::fail_panel)
        .field("level_success", &ingamegui::level_success)
        .field("loading_panel", &ingamegui::loading_panel)
        .field("control_active", &ingamegui::control_active)
        .field("LevelReward", &ingamegui::LevelReward)
        .field("coins_txt", &ingamegui::coins_txt)
        .field("level_time", &ingamegui::level_time)
        .field("petrol_bar", &ingamegui::petrol_bar)
        .field("fill_bar", &ingamegui::fill_bar)
        .field("resume_panel", &ingamegui::resume_panel)
        .field("sign_image", &ingamegui::sign_image)
        .field("sceneNo", &ingamegui::sceneNo)
        .field("rwrddd", &ingamegui::rwrddd)
        .operation("Win_game", &ingamegui::Win_game)
        .operation("fail_game", &ingamegui::fail_game)
        .operation("control_change", &ingamegui::change_control)
        .operation("ads_vatach_revive", &ingamegui::ads_vatach_revive)
        .operation("resume_me", &ingamegui::resume_me)
        .operation("onrewad_add_loaded", &ingamegui::onrewad_add_loaded)
        .operation("reward_watach_btn_pressed", &ingamegui::reward_watach_btn_pressed)
        .operation("control_btn_pressed", &ingamegui::control_btn_pressed)
        .operation("control_btn", &ingamegui::control_btn)
        .operation("back_control_btn_pressed", &ingamegui::back_control_btn_pressed)
        .operation("reset_cars", &ingamegui::reset_cars)
        .operation("Myads", &ingamegui::Myads)
        .operation("paused_btn_pressed", &ingamegui::paused_btn_pressed)
        .operation("resume_btn_pressed", &ingamegui::resume_btn_pressed)
        .operation("home_btn_pressed", &ingamegui::home_btn_pressed)
        .operation("home1_btn_pressed", &ingamegui::home1_btn_pressed)
        .operation("PauseHomePressed", &ingamegui::PauseHomePressed)
        .operation("next_btn_pressed", &ingamegui::next_btn_pressed)
        .operation("next_park_level", &ingamegui::next_park_level)
        .operation("next_park2_level", &ingamegui::next_park2_level)
        .operation("restart_btn_pressed", &ingamegui::restart_btn_pressed)
        .operation("Parkrestart_btn_pressed", &ingamegui::Parkrestart_btn_pressed)
        .operation("Fail_Parkrestart_pressed", &ingamegui::Fail_Parkrestart_pressed)
        .operation("disableallpannel", &ingamegui::disableallpannel)
        .operation("off_all_panels", &ingamegui::off_all_panels)
        .operation("set_value", &ingamegui::set_value)
        .operation("Calculate_score", &ingamegui::Calculate_score)
        .static_field("instance", &ingamegui::instance);
}

void ingamegui::on_enable()
{
    // Cleared on each activation, so fail_game requests its interstitial once per activation.
    m_oncefailed = false;
    instance = this;
    // Cached for this activation; a later change of the stored mode goes unnoticed until the next
    // one.
    m_mode = prefs::get_int(world(), "mode");
}

void ingamegui::on_start()
{
    if (m_mode == 4)
        report_gameplay(world(), "M1_LevelStart", prefs::get_int(world(), "Parking_level"));
    else if (m_mode == 1)
        report_gameplay(world(), "M1_LevelStart", prefs::get_int(world(), "level_no"));
    // The revive's seconds for the level being played (the menu's copy of
    // the level in GameManager1 is 0 in mode 1 and the snow level in mode 4).
    const int level = played_level();
    // The list is indexed by the level number itself, so 10 entries serve levels 0 to 9.
    if (level >= 0 && static_cast<std::size_t>(level) < level_time.size())
        m_temp_time = level_time[level];
    else
        logger()->warn("ingamegui.level_time has no entry for level {}; a revive adds no time", level);
    // The objects in this list are switched on here, not off.
    for (const auto& o : disable_obj)
        if (o)
            o->set_active(true);
    m_intrcsound = lp::click_sound(world());
    const int controls = prefs::get_int(world(), "controls");
    // The stored scheme takes the same path as a button press, so the highlight and the active
    // controls agree from the start.
    control_btn_pressed(controls);
    logger()->info("control no: {}", controls);
    if (prefs::get_int(world(), "enterfirst") == 0 && events_manager::instance)
        events_manager::instance->gamePlaystart(lp::current_level(world(), m_mode));
}

void ingamegui::on_focus(bool focused)
{
    // Losing focus mid-level pauses as the pause button does; a level that is
    // not running (start panel, paused, won, failed, revive offer) stays as it is.
    if (!focused && GameManager1::is_start_game && ingame_panel && ingame_panel->active_in_hierarchy())
        paused_btn_pressed();
}

// Reward, revive time and the next level's number all build on this value, so
// GameStarter::instance must be set before on_start runs.
int ingamegui::played_level() const
{
    return GameStarter::instance->level_no;
}

int ingamegui::reward_of_played() const
{
    return lp::reward_at(LevelReward, played_level(), "ingamegui.LevelReward");
}

void ingamegui::click()
{
    lp::click(m_intrcsound);
}

void ingamegui::control_change(engine::World& world, int temp)
{
    lp::change_control(world, temp);
}

void ingamegui::control_btn_pressed(int no)
{
    // The highlight comes first and its result decides: when light_scheme returns false, the
    // active scheme stays as it was.
    if (lp::light_scheme(world(), control_active, no))
        control_change(world(), no);
}

void ingamegui::paused_btn_pressed()
{
    GameManager1::is_sound_playing = false;
    click();
    GameStarter::instance->showLevelno->set_active(false);
    // Hiding this panel also keeps on_focus from pausing a second time, since is_start_game stays
    // true during a pause.
    ingame_panel->set_active(false);
    pause_panel->set_active(true);
    lp::set_vehicle_audio(world(), false);
    if (academy_mode(m_mode) && events_manager::instance)
        events_manager::instance->gamePlayPaused(lp::current_level(world(), m_mode));
    world().set_time_scale(0.0f);
}

void ingamegui::resume_btn_pressed()
{
    disableallpannel();
    // The pause silenced the vehicle; left off, the engine would stay mute
    // for the rest of the level (a focus loss pauses too).
    lp::set_vehicle_audio(world(), true);
    world().set_time_scale(1.0f);
    // With the panel back, on_focus sees a running level again and the next loss of focus pauses
    // it.
    ingame_panel->set_active(true);
}

// Switches off the vehicle and its music and remembers the vehicle for a revive. The result tells
// fail_game whether there was still a vehicle to take off, which it uses to recognise a repeated
// fail.
bool ingamegui::take_vehicle_off()
{
    if (engine::Object* music = lp::vehicle_music(world()))
        music->set_active(false);
    engine::Object* v = lp::vehicle(world());
    // m_failed_vehicle is left alone here, so a repeated call does not lose the vehicle a revive
    // needs.
    if (!v)
        return false;
    m_failed_vehicle = *v;
    v->set_active(false);
    return true;
}

// Repeated calls are expected: in the academy modes Timer can call this on each step while its
// time is at or below zero. The first call hides the vehicle, and later ones stop at that test
// before the panel and the event.
void ingamegui::fail_game()
{
    m_is_stop = false;
    GameManager1::is_start_game = false;
    ingame_panel->set_active(false);
    world().set_time_scale(0.0f);
    if (!take_vehicle_off())
        return; // failed already: nothing is shown or reported twice
    fail_panel->set_active(true);
    // A revived level can fail again. The panel and the event then come again, but the
    // interstitial does not, because the flag survives the revive.
    if (!m_oncefailed) {
        lp::request_interstitial(world());
        m_oncefailed = true;
    }
    if (academy_mode(m_mode) && events_manager::instance)
        events_manager::instance->levelfail(lp::current_level(world(), m_mode));
}

// Shows the outcome once: m_once is cleared on the way, so a second call returns at the top. The
// coins are only displayed here; they are paid by set_value when a next button is pressed.
void ingamegui::Win_game()
{
    if (!m_once)
        return;
    take_vehicle_off();
    ingame_panel->set_active(false);
    level_success->set_active(true);
    coins_txt->set_text(std::to_string(reward_of_played()));
    m_once = false;
    lp::request_interstitial(world());
    if (academy_mode(m_mode) && events_manager::instance)
        events_manager::instance->levelComplete(lp::current_level(world(), m_mode));
}

void ingamegui::set_value()
{
    // Paying comes before the level test below, so the early return does not cost the player the
    // reward.
    lp::pay_reward(world(), reward_of_played());
    // After the loop m_level_no holds the last key's value, snowunlock_level. The test below, the
    // capped count and next_park2_level all work from that one.
    for (const char* key : { "unlock_level", "Parking_level", "snowunlock_level" }) {
        m_level_no = prefs::get_int(world(), key);
        logger()->info("{}: {}", key, m_level_no);
    }
    if (m_level_no > GameManager1::level_no)
        return;
    // The count is capped at 20: 12 stays 12, 25 becomes 20.
    const int count = m_level_no < kTotelLevel ? m_level_no : kTotelLevel;
    lp::raise_int(world(), "unlock_level", count);
    lp::set_parking_level(world(), count);
    lp::raise_int(world(), "snowunlock_level", kTotelLevel);
}

// First half of the three next buttons: pays the reward and updates the unlock counts before the
// caller stores the level to play. note_level is false for next_park2_level, which does not log
// m_currentlevel.
void ingamegui::begin_next(bool note_level)
{
    disableallpannel();
    if (note_level)
        m_currentlevel = played_level();
    // The loading panel receives its target scene here, is hidden again by off_all_panels below,
    // and reappears in finish_next once the level numbers are stored.
    if (academy_mode(m_mode))
        lp::show_loading(*loading_panel, lp::scene_of_mode(m_mode));
    set_value();
    off_all_panels();
    click();
}

// Callers store their level numbers and read played_level() before this, because initial_level
// belongs to the same object that holds the played level.
void ingamegui::finish_next()
{
    GameStarter::instance->initial_level();
    loading_panel->set_active(true);
    if (events_manager::instance)
        events_manager::instance->CompleteNext();
}

void ingamegui::next_btn_pressed()
{
    begin_next(true);
    // Has to follow begin_next, whose set_value may write a capped count through the same
    // function. After level 6 the value written last is 7.
    lp::set_parking_level(world(), played_level() + 1);
    logger()->info("next after medium level {}", m_currentlevel);
    finish_next();
}

void ingamegui::next_park_level()
{
    begin_next(true);
    // Unlocking and selecting are separate values: after level 4, 5 is offered as the unlocked
    // count and also stored as the level to play.
    lp::raise_int(world(), "unlock_level", played_level() + 1);
    prefs::set_int(world(), "level_no", played_level() + 1);
    logger()->info("next after easy level {}", m_currentlevel);
    finish_next();
}

void ingamegui::next_park2_level()
{
    begin_next(false);
    // Relies on begin_next having run, as its set_value refreshes m_level_no from
    // snowunlock_level. The level to play follows from the played level instead.
    lp::raise_int(world(), "snowunlock_level", m_level_no + 1);
    prefs::set_int(world(), "snow_level", played_level() + 1);
    // Set while the panel is still hidden, so the wait is in place when finish_next shows it.
    if (auto* loading = loading_panel->get_component<Loading>())
        loading->waitTime = 1.0f;
    finish_next();
}

void ingamegui::restart_in(int scene_index)
{
    click();
    disableallpannel();
    lp::show_loading(*loading_panel, scene_index);
}

void ingamegui::restart_btn_pressed()
{
    // Only the academy modes pass a scene to the loading panel; otherwise it is simply shown.
    if (academy_mode(m_mode))
        restart_in(lp::scene_of_mode(m_mode));
    else {
        click();
        disableallpannel();
        loading_panel->set_active(true);
    }
}

// Passes scene 4 whatever the mode, where restart_btn_pressed chooses the scene by mode.
void ingamegui::Parkrestart_btn_pressed()
{
    restart_in(4);
}

void ingamegui::Fail_Parkrestart_pressed()
{
    restart_btn_pressed();
    // The restart is requested before the advert and does not depend on it; the remote flag
    // decides only whether the advert is asked for.
    if (lp::remote_flag(world(), "velodrin_int_ad_fail_retry"))
        lp::request_interstitial(world());
}

void ingamegui::load_main_menu()
{
    world().load_scene(kMainMenuIndex);
}

void ingamegui::home_btn_pressed()
{
    off_all_panels();
    click();
    loading_panel->set_active(true);
    load_main_menu();
}

void ingamegui::home1_btn_pressed()
{
    load_main_menu();
    disableallpannel();
}

// The panels are still used after load_scene, so this order counts on the scene staying alive
// until the handler returns.
void ingamegui::PauseHomePressed()
{
    load_main_menu();
    disableallpannel();
    if (lp::remote_flag(world(), "velodrin_int_ad_pause_home"))
        lp::request_interstitial(world());
}

// Presents the revive offer with the game stopped. Clearing is_start_game keeps a loss of focus
// during the offer from opening the pause panel on top; ads_vatach_revive sets it again.
void ingamegui::resume_me()
{
    world().set_time_scale(0.0f);
    GameManager1::is_start_game = false;
    resume_panel->set_active(true);
    ingame_panel->set_active(false);
}

void ingamegui::ads_vatach_revive()
{
    world().set_time_scale(1.0f);
    m_wait_time = 5.0f;
    m_is_stop = false;
    // Either bar may be unset; 1 fills it completely.
    for (const auto& bar : { petrol_bar, fill_bar })
        if (bar)
            bar->set_fill_amount(1.0f);
    resume_panel->set_active(false);
    // The level goes on: the fail panel goes, the vehicle and its music come
    // back and a countdown that ran out gets the level's revive time.
    fail_panel->set_active(false);
    // m_temp_time is the played level's entry found by on_start.
    lp::bring_back(m_failed_vehicle.get(), world(), m_temp_time);
    // Dropped once used, so a later revive cannot bring back a vehicle from an earlier fail.
    m_failed_vehicle = {};
    ingame_panel->set_active(true);
    GameManager1::is_start_game = true;
}

void ingamegui::onrewad_add_loaded()
{
    m_is_stop = false;
}

void ingamegui::reward_watach_btn_pressed()
{
    // The revive offer's advert, through the scene's reward dispatcher:
    // watched to the end, it revives (ads_vatach_revive); skipped or never
    // back, the offer stays with its retry and home buttons.
    RewardManager::request(RewardManager::kRevive);
}

// Takes the pause panel away without resuming: the time scale is untouched, and
// back_control_btn_pressed shows the panel again.
void ingamegui::control_btn()
{
    disableallpannel();
    click();
}

void ingamegui::back_control_btn_pressed()
{
    pause_panel->set_active(true);
    click();
}

void ingamegui::reset_cars()
{
    click();
}

void ingamegui::Myads()
{
    lp::request_interstitial(world());
}

// Leaves the in-game and loading panels alone, unlike off_all_panels, so restart_in can call it
// just before showing the loading panel.
void ingamegui::disableallpannel()
{
    fail_panel->set_active(false);
    pause_panel->set_active(false);
    level_success->set_active(false);
}

void ingamegui::off_all_panels()
{
    ingame_panel->set_active(false);
    pause_panel->set_active(false);
    fail_panel->set_active(false);
    level_success->set_active(false);
    loading_panel->set_active(false);
}

void ingamegui::Calculate_score()
{
    // m_once is the flag Win_game tests, so both ways of ending a level refer to the same win
    // state.
    lp::calculate_score(world(), m_player, m_once, ingame_panel, level_success, fail_panel);
}

} // namespace game

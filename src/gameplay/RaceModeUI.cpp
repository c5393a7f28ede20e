/*
 * Drives the screens of a race: pause, controls, win, fail, revival and the way out through the
 * loading panel. Each button method switches panels and, where needed, the time scale, the engine
 * sound and the shared GameManager1 flags. on_enable reads the race and the mode from the
 * preferences, and the win and payment methods keep using that race even after the stored one has
 * moved on. Leaving a race works by filling in the Loading component and then activating its
 * panel. Much of the work shared with other panels is done in level_panels.
 */
#include "gameplay/RaceModeUI.h"

#include <string>

#include "flow/Loading.h"
#include "gameplay/level_panels.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/physics/kit.h"
#include "platform/services/services.h"
#include "presentation/interactiveSound.h"
#include "services/events_manager.h"
#include "state/GameManager1.h"
#include "state/GameManger.h"
#include "state/prefs.h"

namespace game {
namespace {
namespace lp = level_panels;

constexpr int kLastRace = 15;
constexpr int kMainMenuIndex = 3;
constexpr int kSplashIndex = 1;

auto logger()
{
    return engine::log::get("gameplay");
}

// A panel without a Loading is a content error; the message gives the panel's path so that it can
// be found.
Loading& loading_of(engine::Object& panel)
{
    auto* loading = panel.get_component<Loading>();
    if (!loading)
        engine::script_error("the loading panel {} has no Loading", panel.path());
    return *loading;
}

// Sends an event in mode 2 and does nothing in the others. The race number is read from the
// preferences at the time of the call, not from level_no.
void report(const engine::World& world, int mode, std::string_view parameter)
{
    if (mode == 2)
        report_gameplay(world, parameter, prefs::get_int(world, "race_level"));
}

void set_engine_sound(
    engine::Object& vehicle, float idle, float max_pitch, float max_volume, float min_pitch, float min_volume)
{
    auto* car = vehicle.get_component<engine::physics::CarController>();
    if (!car)
        return;
    car->idleVolume = idle;
    car->maxEnginePitch = max_pitch;
    car->maxEngineVolume = max_volume;
    car->minEnginePitch = min_pitch;
    car->minEngineVolume = min_volume;
}

// The race's per-race tables hold one entry for each race level, 0 unused.
void check_tables(const RaceModeUI& ui, std::vector<engine::ContentIssue>& out)
{
    // Races count from 1 and index the table directly, so 15 races need 16 entries.
    if (ui.LevelReward.length() != kLastRace + 1)
        out.push_back({ "LevelReward",
            fmt::format("has {} entries: one for each race 1 to {} after the unused entry 0",
                ui.LevelReward.length(), kLastRace) });
    if (ui.control_active.length() != 3)
        out.push_back({ "control_active", "needs one highlight for each of the three control schemes" });
}
} // namespace

void RaceModeUI::reflect(engine::ClassBuilder<RaceModeUI>& c)
{
    // The operation control_change is bound to change_control, because the static control_change
    // also needs the world as an argument. The name ads_vatach_revive is used as a string in
    // reward_watach_btn_pressed and must match it.
    c.field("NOSAudio", &RaceModeUI::NOSAudio)
        .field("speedParticle", &RaceModeUI::speedParticle)
        .field("disable_obj", &RaceModeUI::disable_obj)
        .field("player", &RaceModeUI::player)
        .field("ingame_panel", &RaceModeUI::ingame_panel)
        .field("pause_panel", &RaceModeUI::pause_panel)
        .field("fail_panel", &RaceModeUI::fail_panel)
        .field("level_success", &RaceModeUI::level_success)
        .field("loading_panel", &RaceModeUI::loading_panel)
        .field("control_active", &RaceModeUI::control_active)
        .field("LevelReward", &RaceModeUI::LevelReward)
        .field("coins_txt", &RaceModeUI::coins_txt)
        .field("resume_panel", &RaceModeUI::resume_panel)
        .field("level_no", &RaceModeUI::level_no)
        .field("mode", &RaceModeUI::mode)
        .operation("fail_game", &RaceModeUI::fail_game)
        .operation("Win_game", &RaceModeUI::Win_game)
        .operation("paused_btn_pressed", &RaceModeUI::paused_btn_pressed)
        .operation("resume_btn_pressed", &RaceModeUI::resume_btn_pressed)
        .operation("home_btn_pressed", &RaceModeUI::home_btn_pressed)
        .operation("next_btn_pressed", &RaceModeUI::next_btn_pressed)
        .operation("restart_btn_pressed", &RaceModeUI::restart_btn_pressed)
        .operation("control_btn_pressed", &RaceModeUI::control_btn_pressed)
        .operation("control_change", &RaceModeUI::change_control)
        .operation("control_btn", &RaceModeUI::control_btn)
        .operation("back_control_btn_pressed", &RaceModeUI::back_control_btn_pressed)
        .operation("resume_me", &RaceModeUI::resume_me)
        .operation("ads_vatach_revive", &RaceModeUI::ads_vatach_revive)
        .operation("reward_watach_btn_pressed", &RaceModeUI::reward_watach_btn_pressed)
        .operation("LightOn", &RaceModeUI::LightOn)
        .operation("LightOff", &RaceModeUI::LightOff)
        .operation("off_all_panels", &RaceModeUI::off_all_panels)
        .operation("set_value", &RaceModeUI::set_value)
        .operation("Calculate_score", &RaceModeUI::Calculate_score)
        .operation("reset_cars", &RaceModeUI::reset_cars)
        .operation("onrewad_add_loaded", &RaceModeUI::onrewad_add_loaded)
        .static_field("instance", &RaceModeUI::instance)
        .check_content(check_tables);
}

void RaceModeUI::on_enable()
{
    // Kept for the whole race: next_btn_pressed raises the stored number before it pays, and the
    // reward must be the one for the race just won.
    level_no = prefs::get_int(world(), "race_level");
    instance = this;
    mode = prefs::get_int(world(), "mode");
}

void RaceModeUI::on_start()
{
    report(world(), mode, "M2_LevelStart");
    for (const auto& o : disable_obj)
        if (o)
            o->set_active(false);
    m_intrcsound = lp::click_sound(world());
    // Applies the stored control scheme at the start, through the same path as a press of its
    // button.
    control_btn_pressed(prefs::get_int(world(), "controls"));
}

void RaceModeUI::click()
{
    lp::click(m_intrcsound);
}

int RaceModeUI::reward_of(int race) const
{
    return lp::reward_at(LevelReward, race, "RaceModeUI.LevelReward");
}

void RaceModeUI::control_change(engine::World& world, int temp)
{
    lp::change_control(world, temp);
}

// Lights the highlight of the chosen scheme and then switches to it, so the panel and the
// vehicle's controls agree.
void RaceModeUI::control_btn_pressed(int no)
{
    lp::light_scheme(world(), control_active, no);
    control_change(world(), no);
}

// Hides the pause panel, and back_control_btn_pressed shows it again. Neither touches the time
// scale, so a paused race stays paused in between.
void RaceModeUI::control_btn()
{
    pause_panel->set_active(false);
    click();
}

void RaceModeUI::back_control_btn_pressed()
{
    pause_panel->set_active(true);
    click();
}

// Sets pitch and volume to zero, which mutes the engine without disabling the car.
void RaceModeUI::silence_engine(engine::Object& vehicle)
{
    set_engine_sound(vehicle, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
}

// Writes fixed values, not the ones the car had before silence_engine: pitch from 0.75 to 1.75 and
// volumes of 1. A car set up differently has these values after a pause.
void RaceModeUI::restore_engine(engine::Object& vehicle)
{
    set_engine_sound(vehicle, 1.0f, 1.75f, 1.0f, 0.75f, 1.0f);
}

void RaceModeUI::paused_btn_pressed()
{
    GameManager1::is_sound_playing = false;
    click();
    ingame_panel->set_active(false);
    pause_panel->set_active(true);
    lp::set_vehicle_audio(world(), false);
    // There may be no vehicle yet; the pause then still stops time and switches the panels.
    if (engine::Object* v = lp::vehicle(world()))
        silence_engine(*v);
    // Game time stands still from here, so waits counted in game time go on after
    // resume_btn_pressed sets the scale back to 1.
    world().set_time_scale(0.0f);
}

void RaceModeUI::resume_btn_pressed()
{
    click();
    GameManager1::is_sound_playing = true;
    ingame_panel->set_active(true);
    lp::set_vehicle_audio(world(), true);
    if (engine::Object* v = lp::vehicle(world()))
        restore_engine(*v);
    world().set_time_scale(1.0f);
    pause_panel->set_active(false);
}

void RaceModeUI::fail_game()
{
    logger()->info("the race is lost: RaceModeUI.fail_game");
    report(world(), mode, "M2_LevelFailed");
    GameManager1::is_start_game = false;
    ingame_panel->set_active(false);
    // The race world keeps running behind the fail panel.
    world().set_time_scale(1.0f);
    fail_panel->set_active(true);
    lp::request_interstitial(world());
}

// Shows the reward but does not pay it; the payment follows in set_value when the player goes on
// to the next race.
void RaceModeUI::Win_game()
{
    logger()->info("the race is won: RaceModeUI.Win_game");
    report(world(), mode, "M2_LevelWin");
    ingame_panel->set_active(false);
    level_success->set_active(true);
    coins_txt->set_text(std::to_string(reward_of(level_no)));
    lp::request_interstitial(world());
}

// Stores the next race, pays for the one just won and starts loading. After race 14 the next is
// 15, which is still played; after race 15 the stored number becomes 16 and the loading goes to
// the splash scene instead.
void RaceModeUI::next_btn_pressed()
{
    const int next = prefs::get_int(world(), "race_level") + 1;
    prefs::set_int(world(), "race_level", next);
    Loading& loading = loading_of(*loading_panel);
    if (next <= kLastRace) {
        logger()->info("next race: {}", next);
        loading.scen_index = kMainMenuIndex;
        loading.is_gamePlay = true;
    } else {
        loading.scen_index = kSplashIndex;
        loading.is_gamePlay = false;
    }
    loading.waitTime = 3.0f;
    world().set_time_scale(1.0f);
    // Uses level_no, so it pays for the finished race although the stored number is already one
    // higher.
    set_value();
    // Also hides the loading panel, so it must run before that panel is activated below.
    off_all_panels();
    click();
    // Activated last, when scen_index, is_gamePlay and waitTime are already set for it.
    loading_panel->set_active(true);
}

void RaceModeUI::set_value()
{
    lp::pay_reward(world(), reward_of(level_no));
}

// The stored race number is left alone, so the same race loads again, with a wait of 1 second
// instead of the 3 used between races.
void RaceModeUI::restart_btn_pressed()
{
    click();
    world().set_time_scale(1.0f);
    Loading& loading = loading_of(*loading_panel);
    loading.scen_index = kMainMenuIndex;
    loading.is_gamePlay = true;
    loading.waitTime = 1.0f;
    loading_panel->set_active(true);
}

// Sets no fields on Loading, so the panel runs with the scene and wait it already holds. The panel
// is activated after off_all_panels, which would hide it again.
void RaceModeUI::home_btn_pressed()
{
    off_all_panels();
    click();
    loading_panel->set_active(true);
}

void RaceModeUI::off_all_panels()
{
    ingame_panel->set_active(false);
    pause_panel->set_active(false);
    fail_panel->set_active(false);
    level_success->set_active(false);
    loading_panel->set_active(false);
}

// Stops the race and offers a revival. ads_vatach_revive reverses each of these four steps, so a
// change to one method needs the matching change in the other.
void RaceModeUI::resume_me()
{
    world().set_time_scale(0.0f);
    GameManager1::is_start_game = false;
    resume_panel->set_active(true);
    ingame_panel->set_active(false);
}

void RaceModeUI::ads_vatach_revive()
{
    world().set_time_scale(1.0f);
    resume_panel->set_active(false);
    ingame_panel->set_active(true);
    GameManager1::is_start_game = true;
}

void RaceModeUI::reward_watach_btn_pressed()
{
    auto* services = world().get<engine::services::Services>();
    // Without the services or the adverts the button does nothing, and the resume panel stays open
    // with time stopped.
    auto* ads = engine::services::adverts(world());
    if (!services || !ads)
        return;
    // The receiver is registered before the advert is shown, so the reward has a method to call
    // when it arrives.
    services->set_reward_receiver(world(), *this, "ads_vatach_revive");
    ads->show_rewarded();
}

void RaceModeUI::set_lights(bool on)
{
    // Takes the first car controller found in the world and switches both beams together; with no
    // car the call has no effect.
    if (auto* car = world().find_first<engine::physics::CarController>()) {
        car->set_high_beam(on);
        car->set_low_beam(on);
    }
}

void RaceModeUI::LightOn()
{
    set_lights(true);
}

void RaceModeUI::LightOff()
{
    set_lights(false);
}

void RaceModeUI::Calculate_score()
{
    // m_once is a member handed on with the panels, so its state lasts between calls.
    lp::calculate_score(world(), player, m_once, ingame_panel, level_success, fail_panel);
}

void RaceModeUI::reset_cars()
{
    click();
}

void RaceModeUI::onrewad_add_loaded() { }

} // namespace game

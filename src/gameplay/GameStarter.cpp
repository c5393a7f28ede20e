/*
 * Prepares a level in three engine callbacks and starts it on request. on_awake settles the
 * vehicle and level numbers, on_enable uses them to place the level and the vehicle and to fill
 * the texts and the countdown, and on_start turns on the vehicle's music. Play begins with
 * start_game, called directly or through callPanelShow, which shows the in-game panels and sets
 * the GameManager1 flags. The two numbers index the tables, so they must be settled before
 * anything is placed.
 */
#include "gameplay/GameStarter.h"

#include <fmt/format.h>

#include "gameplay/LevelHandle.h"
#include "gameplay/Timer.h"
#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "presentation/interactiveSound.h"
#include "state/GameManager1.h"
#include "state/GameManger.h"
#include "state/prefs.h"

namespace game {
namespace {
// Levels past this one are not playable: the main menu loads instead.
constexpr int kLastLevel = 25;
constexpr int kMainMenuIndex = 3;

// Compared exactly with the active scene's name. The first entries of the two lists are spelled
// differently, so a scene named "DrivingAcademy" is matched only from on_start, which leaves
// StartTime alone.
constexpr const char* kOnActiveNames[3] = { "DrivingAcedmy", "HardDrivingAcademy", "MadiumDrivingAcademy" };
constexpr const char* kOnStartNames[3] = { "DrivingAcademy", "HardDrivingAcademy", "MadiumDrivingAcademy" };

// The per-level tables follow `Levels`: one entry for every level number.
void check_tables(const GameStarter& g, std::vector<engine::ContentIssue>& out)
{
    // Lengths include the unused entry 0: a scene with levels 1 to 10 has 11 entries in Levels and
    // needs 11 in each table compared here.
    const auto same_length = [&](const char* field, int length) {
        if (length != g.Levels.length())
            out.push_back({ field,
                fmt::format("has {} entries where Levels has {}: one for each level number", length,
                    g.Levels.length()) });
    };
    same_length("LevelTime", g.LevelTime.length());
    same_length("LevelReward", g.LevelReward.length());
    // Every vehicle has its music, and vehicle 1 (the fallback) exists.
    if (g.PlayerBGMusic.length() != g.Players.length())
        out.push_back({ "PlayerBGMusic",
            fmt::format("has {} entries where Players has {}: one for each vehicle number",
                g.PlayerBGMusic.length(), g.Players.length()) });
    if (g.Players.length() < 2 || !g.Players[1])
        out.push_back(
            { "Players", "needs vehicle 1 (entry 1), the one driven when the chosen one is missing" });
}

} // namespace

void GameStarter::reflect(engine::ClassBuilder<GameStarter>& c)
{
    c.field("traffic", &GameStarter::traffic)
        .field("showLevelno", &GameStarter::showLevelno)
        .field("fadeScreen", &GameStarter::fadeScreen)
        .field("start_panel", &GameStarter::start_panel)
        .field("No_of_Passenger_in_Level", &GameStarter::No_of_Passenger_in_Level)
        .field("No_of_Bags_in_Level", &GameStarter::No_of_Bags_in_Level)
        .field("GivenTime", &GameStarter::GivenTime)
        .field("callPanel", &GameStarter::callPanel)
        .field("GameTime", &GameStarter::GameTime)
        .field("ingame_panel", &GameStarter::ingame_panel)
        .field("Players", &GameStarter::Players)
        .field("PlayerBGMusic", &GameStarter::PlayerBGMusic)
        .field("level_start_pos", &GameStarter::level_start_pos)
        .field("Levels", &GameStarter::Levels)
        .field("controls_canvas", &GameStarter::controls_canvas)
        .field("level_no", &GameStarter::level_no)
        .field("LevelTime", &GameStarter::LevelTime)
        .field("LevelReward", &GameStarter::LevelReward)
        .operation("fade", &GameStarter::fade)
        .operation("completefade", &GameStarter::completefade)
        .operation("callPanelShow", &GameStarter::callPanelShow)
        .operation("start_game", &GameStarter::start_game)
        .operation("initial_level", &GameStarter::initial_level)
        .static_field("instance", &GameStarter::instance)
        .check_content(check_tables);
}

void GameStarter::on_awake()
{
    m_mode_no = prefs::get_int(world(), "mode");
    m_player_no = GameManger::gun_no;
    // With 6 entries in Players, numbers 1 to 5 pass if their entry is filled; 0, 6 or an empty
    // entry falls back to vehicle 1.
    if (m_player_no < 1 || m_player_no >= Players.length() || !Players[m_player_no]) {
        // A stale or broken choice still drives: vehicle 1, which every
        // player owns; the shared number follows so the music agrees.
        engine::log::get("gameplay")
            ->warn("vehicle {} is not in GameStarter.Players (1 to {}); driving vehicle 1", m_player_no,
                Players.length() - 1);
        m_player_no = 1;
        GameManger::gun_no = 1;
    }
    // Modes 4, 3 and 1 each keep their level under their own key. In another mode level_no stays
    // as the scene's content set it.
    if (m_mode_no == 4)
        level_no = prefs::get_int(world(), "Parking_level");
    else if (m_mode_no == 3)
        level_no = prefs::get_int(world(), "snow_level");
    else if (m_mode_no == 1)
        level_no = prefs::get_int(world(), "level_no");
    GameTime->set_active(false);
    callPanel->set_active(false);
    showLevelno->set_active(false);
    // The in-level HUD and its pause button wait behind the start panel until
    // start_game; the countdown inside it has registered by now (the panels
    // come before the set-up in the scene).
    ingame_panel->set_active(false);
}

void GameStarter::on_enable()
{
    traffic->set_active(true);
    // All the music goes off here so that on_start can turn on the chosen vehicle's alone.
    for (const auto& music : PlayerBGMusic)
        if (music)
            music->set_active(false);
    // Set without testing for an earlier one, so the GameStarter enabled last is the shared one.
    instance = this;
    // On false the menu is loading and no level was placed, so the steps below, which use
    // m_temp_level and LevelTime, must not run.
    if (!place_level())
        return;
    const auto* handle = m_temp_level->get_component<LevelHandle>();
    if (!handle)
        engine::script_error("level {} has no LevelHandle", level_no);
    No_of_Passenger_in_Level->set_text(std::to_string(handle->no_of_passengers));
    No_of_Bags_in_Level->set_text(std::to_string(handle->no_of_Bags));
    GivenTime->set_text(std::to_string(LevelTime[level_no]));
    // The countdown gets the same whole seconds as the start panel's text, so the two agree.
    Timer::instance->StartTime = static_cast<float>(LevelTime[level_no]);
    // Has to follow the activation of traffic above, which it reverses in the listed scenes.
    quiet_named_scenes(true, kOnActiveNames);
}

void GameStarter::on_start()
{
    set_fade(false);
    if (engine::Object* o = world().find_with_tag("interactiveSound"))
        m_intrcsound = o->get_component<interactiveSound>();
    m_gui = world().find_with_tag("ingamegui");
    // Stays false through the set-up; start_game sets it to true.
    GameManager1::is_sound_playing = false;
    PlayerBGMusic[m_player_no]->set_active(true);
    (void)prefs::get_int(world(), "controls"); // read and not used, as the kit applies it elsewhere
    quiet_named_scenes(false, kOnStartNames);
}

// Switches traffic and the call panel off if the active scene is in names. With reset_time it also
// writes the level's time to StartTime, so level_no must then be a valid index into LevelTime.
void GameStarter::quiet_named_scenes(bool reset_time, const char* const (&names)[3])
{
    for (const char* name : names) {
        if (world().active_scene().name != name)
            continue;
        traffic->set_active(false);
        callPanel->set_active(false);
        if (reset_time)
            Timer::instance->StartTime = static_cast<float>(LevelTime[level_no]);
    }
}

void GameStarter::initial_level()
{
    // The result can be dropped: when it is false, place_level has already asked for the menu.
    place_level();
}

// Places the level, then the vehicle at the start position the level's LevelHandle names. A Levels
// table of 11 entries ends at level 10, so level 11 loads the menu although it is below
// kLastLevel.
bool GameStarter::place_level()
{
    // Past the last level, or past the last one this scene's table holds
    // (a scene may have fewer than 25): back to the main menu.
    if (level_no > kLastLevel || level_no >= static_cast<int>(Levels.size())) {
        world().load_scene(kMainMenuIndex);
        return false;
    }
    const engine::Object& level = *Levels[level_no];
    m_temp_level = world().instantiate(level, level.transform().position(), level.transform().rotation());
    const auto* handle = m_temp_level->get_component<LevelHandle>();
    if (!handle)
        engine::script_error("level {} has no LevelHandle", level_no);
    // Read from the placed copy rather than the table's entry, so it is the position in the
    // running scene.
    const engine::Object& start = *handle->start_position;
    world().instantiate(*Players[m_player_no], start.transform().position(), start.transform().rotation());
    return true;
}

engine::anim::Animator& GameStarter::fade_animator() const
{
    auto* a = fadeScreen->object().get_component<engine::anim::Animator>();
    // The dereference below counts on script_error not returning.
    if (!a)
        engine::script_error("GameStarter.fadeScreen ({}) has no Animator", fadeScreen->object().path());
    return *a;
}

// Switches the image and its animator together, so the animation does not run behind a hidden
// image.
void GameStarter::set_fade(bool on)
{
    fadeScreen->set_enabled(on);
    fade_animator().set_enabled(on);
}

void GameStarter::fade()
{
    set_fade(true);
}

void GameStarter::completefade()
{
    set_fade(false);
    fade_animator().play("fadeScreen");
}

// Closes the start panel and starts the level. start_game comes last and closes callPanel and
// shows showLevelno, so both branches end with the same panels visible.
void GameStarter::callPanelShow()
{
    if (level_no == 1) {
        showLevelno->set_active(true);
        start_panel->set_active(false);
    } else {
        callPanel->set_active(true);
        start_panel->set_active(false);
    }
    start_game();
}

// Shows what on_awake hid, except callPanel, which it closes. The time scale is set to 1 first, so
// a level started from a paused state runs at normal speed.
void GameStarter::start_game()
{
    world().set_time_scale(1.0f);
    showLevelno->set_active(true);
    GameTime->set_active(true);
    ingame_panel->set_active(true);
    callPanel->set_active(false);
    GameManager1::is_sound_playing = true;
    GameManager1::is_start_game = true;
}

} // namespace game

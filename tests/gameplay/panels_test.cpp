// The level panels through the academy scene of content/: the control
// scheme, pause and resume, fail, win, the revive offer, next, retry and
// home, their adverts and analytics, the unlocked counts and focus loss.
#include <climits>

#include <gmock/gmock.h>

#include "../support/game_world.h"
#include "gameplay/ingamegui.h"
#include "gameplay/snowingamegui.h"
#include "platform/physics/kit.h"
#include "platform/services/services.h"

namespace {

using game::GameStarter;
using game::ingamegui;
using game::Timer;
using ::testing::Contains;
using ::testing::Not;

using engine::services::AdKind;

// Shared fixture. A test stores the values it wants the scene to start from, then calls enter() or
// play(), and after that drives the panels either by click(), as a tap would, or by call(), which
// runs a handler by name without a button.
class Panels : public game_test::GameWorld {
protected:
    // The reporter comes from the splash and outlives the loads.
    Panels() { load("splash"); }

    // Scenes are chosen by build index: mode 1 is scene 4, mode 3 is scene 6, and any other mode,
    // such as the 4 used for the medium rows, falls to scene 5.
    static int scene_of(int mode) { return mode == 1 ? 4 : mode == 3 ? 6 : 5; }
    static const char* key_of(int mode)
    {
        // Must branch exactly like scene_of(). If the two disagree, the level is stored under a
        // key that belongs to another mode and the loaded scene starts some other level.
        return mode == 1 ? "level_no" : mode == 3 ? "snow_level" : "Parking_level";
    }

    // Stores the mode and its level, loads the mode's scene and runs its first frame.
    void enter(int mode, int level)
    {
        set("mode", mode);
        set(key_of(mode), level);
        // A failed ASSERT leaves only this helper, not the test that called it, so the steps after
        // enter() still run and may report further failures. The first failure in the output is
        // the one to look at.
        ASSERT_TRUE(world.load_scene_now(scene_of(mode)));
        frames(1);
    }
    // As entering, then the start button: the level runs.
    void play(int mode, int level)
    {
        // enter() alone stops on the start panel. Tests that need a running countdown or a live
        // pause button have to come through here.
        enter(mode, level);
        click("Canvas/start_panel/StartButton");
        frames(1);
    }

    void set(const char* key, int value) { ASSERT_TRUE(store->set_int(key, value)); }
    int get(const char* key) const { return store->get_int(key); }
    // True only if the object and all its parents are active. To ask about something inside a
    // closed panel, use active_self() instead, as the scheme indicator checks do.
    bool shown(std::string_view path) { return object(path).active_in_hierarchy(); }
    // Needs a loaded level scene, since the pointer is dereferenced unchecked.
    ingamegui& gui() { return *ingamegui::instance; }

    // A press and release through the automation protocol, as a player's tap.
    void click(const std::string& path)
    {
        // The path is pasted into the JSON without escaping, so it must hold no quote or
        // backslash.
        const std::string answer = app->protocol().handle(R"({"op":"click","path":")" + path + R"("})");
        ASSERT_THAT(answer, ::testing::HasSubstr(R"("clicked":true)")) << path;
    }
    // The player closes the advert card once it may close (3 real seconds).
    void close_advert()
    {
        // Just past the 3 second limit. It works after a failed level too, where the time scale is
        // 0, because the card counts real time.
        seconds(3.1);
        ASSERT_TRUE(services->adverts()->close());
    }
    // Returns the raw answer without checking it, unlike click(), so the caller has to assert on
    // it.
    std::string ask(const std::string& line) { return app->protocol().handle(line); }

    static long count(const std::vector<std::string>& names, const std::string& name)
    {
        // Counts exact matches only: "mode_easy_gameplay_pausebtn_2" does not count an event for
        // level 20.
        return std::count(names.begin(), names.end(), name);
    }
    // Valid only while a vehicle is in the scene. A fail or a win removes it, after which the
    // lookup gives null, so those tests call find_with_tag themselves.
    engine::Object& bus() { return *world.find_with_tag("Player"); }
    // The vehicle's sounds, which the pause silences.
    engine::Object& vehicle_audio()
    {
        // Throws rather than returning null, because callers keep the reference; GoogleTest
        // reports the exception as a failure of that one test.
        engine::Object* audio = bus().find_child("All Audio Sources");
        if (!audio)
            throw std::runtime_error("the vehicle has no \"All Audio Sources\"");
        return *audio;
    }
    // The kit numbers its modes differently from the stored "controls" value: stored 0, 1, 2 give
    // kit modes 0, 2, 1.
    int kit_mode() { return world.find_first<engine::physics::MobileInput>()->mode(); }
};

// ---- first run and control schemes -------------------------------------------

struct Start {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores. The other tables below follow the same rule.
    const char* name;
    // enterfirst is the stored flag before the load: 0 lets the start be reported, 1 marks it as
    // already reported.
    int mode, level, enterfirst;
    std::vector<std::string> gameplay; // the custom events
    // With "" the test demands that no event name contains "gameplay_start" at all, which is
    // stricter than missing one particular event.
    const char* start_event; // "" none
    int enterfirst_after = 1; // the snow panels report no start, so write nothing
};

class FirstRun : public Panels, public ::testing::WithParamInterface<Start> { };

TEST_P(FirstRun, ReportsTheStartAndAppliesTheStoredScheme)
{
    const Start& c = GetParam();
    set("enterfirst", c.enterfirst);
    set("controls", 2);
    enter(c.mode, c.level);
    // Compares the whole list, so a second custom event or a repeated one fails as well.
    EXPECT_EQ(gameplay_events(), c.gameplay);
    if (*c.start_event)
        EXPECT_THAT(event_names(), Contains(std::string(c.start_event)));
    else
        EXPECT_THAT(event_names(), Not(Contains(::testing::HasSubstr("gameplay_start"))));
    EXPECT_EQ(get("enterfirst"), c.enterfirst_after);
    // Scheme 2 (tilt): its indicator alone, the kit's tilt mode (1).
    EXPECT_FALSE(object("Panels/pause_panel/Card/Schemes/Buttons/Active").active_self());
    // The pause panel is closed at this point, so these checks read the indicators' own flags;
    // shown() would be false for all three.
    EXPECT_FALSE(object("Panels/pause_panel/Card/Schemes/Wheel/Active").active_self());
    EXPECT_TRUE(object("Panels/pause_panel/Card/Schemes/Tilt/Active").active_self());
    EXPECT_EQ(kit_mode(), 1);
    EXPECT_TRUE(shown("ControlsCanvas")); // disable_obj
}

// The custom event is sent on every row, even when enterfirst is already 1; the flag holds back
// only the mode_..._gameplay_start event. The medium row also expects the M1 prefix, while hard
// uses M3.
INSTANTIATE_TEST_SUITE_P(Table, FirstRun,
    ::testing::Values(Start { "easy", 1, 3, 0, { "M1_LevelStart=3" }, "mode_easy_gameplay_start_3" },
        Start { "medium", 4, 5, 0, { "M1_LevelStart=5" }, "mode_medium_gameplay_start_5" },
        Start { "hard_reports_the_snow_start_only", 3, 2, 0, { "M3_LevelStart=2" }, "", 0 },
        Start { "retry_reports_no_second_start", 1, 3, 1, { "M1_LevelStart=3" }, "" }),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(Panels, ControlButtonsSwitchTheSchemeThroughTheTable)
{
    play(1, 1);
    // The scheme buttons sit on the pause panel, so it has to be open before they can be tapped.
    click("Panels/ingame_panel/PauseButton");
    const struct {
        const char* button;
        int scheme, kit;
    } rows[] = { { "Buttons", 0, 0 }, { "Wheel", 1, 2 }, { "Tilt", 2, 1 } };
    // The order matters at the end: Tilt comes last, and the out-of-range check below expects its
    // values, scheme 2 and kit mode 1, to be still in place.
    for (const auto& r : rows) {
        click(std::string("Panels/pause_panel/Card/Schemes/") + r.button);
        EXPECT_EQ(get("controls"), r.scheme) << r.button;
        EXPECT_EQ(kit_mode(), r.kit) << r.button;
        // Looks at all three indicators after each press, so one left on from the previous scheme
        // is caught too.
        for (const char* b : { "Buttons", "Wheel", "Tilt" })
            EXPECT_EQ(object(std::string("Panels/pause_panel/Card/Schemes/") + b + "/Active").active_self(),
                std::string(b) == r.button)
                << r.button << " pressed, indicator " << b;
    }
    // Outside 0..2 nothing changes.
    ASSERT_TRUE(call(gui(), "control_btn_pressed", engine::Arg { 5 }));
    EXPECT_EQ(get("controls"), 2);
    EXPECT_EQ(kit_mode(), 1);
    EXPECT_TRUE(object("Panels/pause_panel/Card/Schemes/Tilt/Active").active_self());
}

// ---- pause, focus, fail, win ---------------------------------------------------

TEST_F(Panels, PauseStopsTheLevelAndResumeGoesOn)
{
    play(1, 4);
    // Both references are taken before the pause and used after it: the pause switches the object
    // off but does not destroy it.
    engine::Object& audio = vehicle_audio();
    auto& hum = *audio.get_component<engine::audio::AudioSource>();
    EXPECT_TRUE(hum.is_playing());
    click("Panels/ingame_panel/PauseButton");
    EXPECT_TRUE(shown("Panels/pause_panel"));
    EXPECT_FALSE(shown("Panels/ingame_panel"));
    EXPECT_FALSE(shown("Canvas/LevelLabel"));
    EXPECT_FALSE(audio.active_self());
    EXPECT_EQ(world.time().scale, 0.0f);
    EXPECT_FALSE(game::GameManager1::is_sound_playing);
    EXPECT_THAT(event_names(), Contains(std::string("mode_easy_gameplay_pausebtn_4")));
    EXPECT_THAT(one_shots(), Contains(std::string("click")));
    // Frames keep running for these two seconds, but at time scale 0 the countdown must not move.
    // The same value then serves as the mark it has to drop below after resuming.
    const float left = Timer::instance->StartTime;
    seconds(2.0);
    EXPECT_FLOAT_EQ(Timer::instance->StartTime, left);

    click("Panels/pause_panel/Card/Resume");
    EXPECT_EQ(world.time().scale, 1.0f);
    EXPECT_TRUE(shown("Panels/ingame_panel"));
    EXPECT_FALSE(shown("Panels/pause_panel"));
    EXPECT_TRUE(hum.is_playing()) << "the engine is heard again";
    seconds(1.0);
    EXPECT_LT(Timer::instance->StartTime, left);
}

TEST_F(Panels, FocusLossPausesOnlyARunningLevel)
{
    enter(1, 2);
    // The flag is a static, so it lives on between scenes and tests; it is cleared here so that
    // the first focus loss surely meets a level that has not started.
    game::GameManager1::is_start_game = false;
    world.deliver_focus(false); // on the start panel: nothing
    EXPECT_FALSE(shown("Panels/pause_panel"));

    click("Canvas/start_panel/StartButton");
    frames(1);
    world.deliver_focus(false);
    EXPECT_TRUE(shown("Panels/pause_panel"));
    EXPECT_EQ(world.time().scale, 0.0f);
    world.deliver_focus(true);
    world.deliver_focus(false); // already paused: no second pause
    // Losing focus reports the same event as the pause button, though no button was pressed. That
    // makes its count a measure of how many pauses happened: one for two losses.
    EXPECT_EQ(count(event_names(), "mode_easy_gameplay_pausebtn_2"), 1);

    click("Panels/pause_panel/Card/Resume");
    ASSERT_TRUE(call(gui(), "fail_game"));
    world.deliver_focus(false); // failed: the fail panel stays alone
    EXPECT_FALSE(shown("Panels/pause_panel"));
    EXPECT_TRUE(shown("Panels/fail_panel"));
}

TEST_F(Panels, CountdownAtZeroFailsOnceWithOneAdvert)
{
    play(4, 6);
    // Half a second left and one second played, so zero is crossed midway and the remaining frames
    // would show a repeated fail.
    Timer::instance->StartTime = 0.5f;
    seconds(1.0);
    EXPECT_TRUE(shown("Panels/fail_panel"));
    EXPECT_FALSE(shown("Panels/ingame_panel"));
    EXPECT_EQ(world.time().scale, 0.0f);
    EXPECT_FALSE(object("BusMusic").active_self());
    EXPECT_EQ(world.find_with_tag("Player"), nullptr);
    EXPECT_FALSE(game::GameManager1::is_start_game);
    EXPECT_EQ(ad_requests(AdKind::interstitial), 1);
    EXPECT_THAT(event_names(), Contains(std::string("Level_medium_failed_6")));

    // A second fail finds no vehicle: nothing shown, asked or reported again.
    object("Panels/fail_panel").set_active(false);
    // The panel was hidden by hand just above, so if this call showed it again the next check
    // would notice.
    ASSERT_TRUE(call(gui(), "fail_game"));
    EXPECT_FALSE(shown("Panels/fail_panel"));
    EXPECT_EQ(ad_requests(AdKind::interstitial), 1);
    EXPECT_EQ(count(event_names(), "Level_medium_failed_6"), 1);
}

TEST_F(Panels, WinShowsTheRewardOncePaysNothingYet)
{
    set("coins", 300);
    play(1, 3);
    ASSERT_TRUE(call(gui(), "Win_game"));
    EXPECT_TRUE(shown("Panels/level_success"));
    EXPECT_FALSE(shown("Panels/ingame_panel"));
    // LevelReward is indexed by the level number itself, without subtracting one: level 3 shows
    // entry 3.
    EXPECT_EQ(text_of("Panels/level_success/Card/coins_txt"), std::to_string(gui().LevelReward[3]));
    EXPECT_EQ(world.find_with_tag("Player"), nullptr);
    // A win through this path leaves time running, whereas a fail stops it.
    EXPECT_EQ(world.time().scale, 1.0f);
    EXPECT_EQ(ad_requests(AdKind::interstitial), 1);
    EXPECT_THAT(event_names(), Contains(std::string("Level_easy_completed_3")));

    ASSERT_TRUE(call(gui(), "Win_game")); // a second win does nothing
    EXPECT_EQ(ad_requests(AdKind::interstitial), 1);
    EXPECT_EQ(count(event_names(), "Level_easy_completed_3"), 1);

    // The interstitial asked for by the win is still up and is closed before the tap on Home.
    close_advert();
    click("Panels/level_success/Card/Home"); // home after a win pays nothing
    frames(1);
    EXPECT_EQ(scene(), "mainMenu");
    // The reward shown on the card is added to the coins only by the next button's handler, so
    // leaving by Home keeps the stored 300.
    EXPECT_EQ(get("coins"), 300);
}

TEST_F(Panels, SecondOutcomePathShowsTheSuccessPanel)
{
    play(1, 2);
    // This path differs from Win_game in two ways checked below: it stops time and it asks for no
    // advert.
    ASSERT_TRUE(call(component<game::GameManger>("GameManger"), "win"));
    EXPECT_EQ(world.time().scale, 0.0f);
    EXPECT_TRUE(shown("Panels/level_success"));
    EXPECT_FALSE(shown("Panels/ingame_panel"));
    EXPECT_FALSE(game::GameManger::is_success);
    EXPECT_FALSE(game::GameManger::gamestatus);
    // Frames still run at time scale 0, and the vehicle is looked for only after one has passed.
    frames(1);
    EXPECT_EQ(world.find_with_tag("Player"), nullptr); // destroyed
    ASSERT_TRUE(call(gui(), "Win_game")); // the win was shown already
    // Zero, not one: Win_game finds the win already handled and returns before its advert request.
    EXPECT_EQ(ad_requests(AdKind::interstitial), 0);
}

// ---- next, unlocks, retry, home ---------------------------------------------------

struct Next {
    const char* name;
    int mode;
    // The script method called by name. Easy and medium levels have different handlers for their
    // next button.
    const char* handler;
    int level;
    // Written before play(), which then stores the mode and its level, so a row that lists the
    // level key here would have it overwritten.
    std::vector<std::pair<const char*, int>> stored; // before
    std::vector<std::pair<const char*, int>> expected; // after the press
};

class NextLevel : public Panels, public ::testing::WithParamInterface<Next> { };

TEST_P(NextLevel, PaysAdvancesAndLoadsTheFollowingLevel)
{
    const Next& c = GetParam();
    set("coins", 300);
    for (const auto& [k, v] : c.stored)
        set(k, v);
    play(c.mode, c.level);
    // Read before the handler runs, because the loading that follows replaces the scene and its
    // controller.
    const int reward = gui().LevelReward[c.level];
    ASSERT_TRUE(call(gui(), "Win_game"));
    ASSERT_TRUE(call(gui(), c.handler));
    EXPECT_EQ(get("coins"), 300 + reward);
    for (const auto& [k, v] : c.expected)
        EXPECT_EQ(get(k), v) << k;
    // Cleared so that the following level reports its start again; FirstRun shows that a stored 1
    // would hold that event back.
    EXPECT_EQ(get("enterfirst"), 0);
    EXPECT_THAT(event_names(), Contains(std::string("CompleteNext")));
    EXPECT_TRUE(shown("Panels/loading_panel"));
    EXPECT_FALSE(shown("Panels/level_success"));

    // Together with the 0.2 below this brackets the loading panel: still up at 6.4 seconds, gone
    // by 6.6.
    seconds(6.4);
    EXPECT_EQ(world.active_scene().index, scene_of(c.mode));
    EXPECT_TRUE(shown("Panels/loading_panel"));
    seconds(0.2);
    // The following level uses the same scene index as the one just played, so only level_no
    // proves that the load took place.
    EXPECT_EQ(GameStarter::instance->level_no, c.level + 1);
    EXPECT_FALSE(shown("Panels/loading_panel"));
}

// An unlocked count goes up only when the following level passes it. Medium level 7 stores 8 in
// both keys, while replaying level 2 with 9 unlocked moves Parking_level to 3 and leaves the count
// at 9.
INSTANTIATE_TEST_SUITE_P(Table, NextLevel,
    ::testing::Values(Next { "easy_after_7", 1, "next_park_level", 7, { { "unlock_level", 7 } },
                          { { "unlock_level", 8 }, { "level_no", 8 } } },
        // Replaying a lower level loses no unlocked level.
        Next { "easy_replay_keeps_the_count", 1, "next_park_level", 3, { { "unlock_level", 10 } },
            { { "unlock_level", 10 }, { "level_no", 4 } } },
        Next { "medium_after_7", 4, "next_btn_pressed", 7, {},
            { { "Parking_level", 8 }, { "Parking_unlock_level", 8 } } },
        Next { "medium_replay_keeps_its_own_count", 4, "next_btn_pressed", 2,
            { { "Parking_unlock_level", 9 } }, { { "Parking_level", 3 }, { "Parking_unlock_level", 9 } } }),
    [](const auto& row) { return std::string(row.param.name); });

struct Books {
    const char* name;
    int menu_level; // GameManager1::level_no
    // The order must match the row initialisers: easy count, medium level to play, medium count,
    // snow count. The four results on the next line repeat that order.
    int unlock, parking, parking_unlock, snow_unlock; // stored
    int unlock_after, parking_after, parking_unlock_after, snow_unlock_after;
};

class Bookkeeping : public Panels, public ::testing::WithParamInterface<Books> { };

TEST_P(Bookkeeping, NeverLowersAnUnlockedCount)
{
    const Books& c = GetParam();
    set("coins", 0);
    set("unlock_level", c.unlock);
    set("Parking_unlock_level", c.parking_unlock);
    set("snowunlock_level", c.snow_unlock);
    play(1, 2);
    set("Parking_level", c.parking);
    // Set after play() and right before the call, so that nothing in the scene's start can replace
    // the row's value.
    game::GameManager1::level_no = c.menu_level;
    ASSERT_TRUE(call(gui(), "set_value"));
    // The reward follows the level being played, 2 on every row, and not the menu's level.
    EXPECT_EQ(get("coins"), gui().LevelReward[2]);
    EXPECT_EQ(get("unlock_level"), c.unlock_after);
    EXPECT_EQ(get("Parking_level"), c.parking_after);
    EXPECT_EQ(get("Parking_unlock_level"), c.parking_unlock_after);
    EXPECT_EQ(get("snowunlock_level"), c.snow_unlock_after);
}

// Parking_level is the level to play, not a count, so it may go down: in the second row the snow
// count 5 replaces 7, while the counts of 9 stay. In the last row a snow count of 25 is written to
// the others as 20 but itself stays 25.
INSTANTIATE_TEST_SUITE_P(Table, Bookkeeping,
    ::testing::Values(
        // The menu's level below the snow count: only the coins.
        Books { "menu_level_0_pays_only", 0, 6, 4, 4, 1, 6, 4, 4, 1 },
        // The snow count is written to both, but the easy count stays higher.
        Books { "snow_count_never_lowers_easy", 5, 9, 7, 9, 5, 9, 5, 9, 20 },
        Books { "snow_count_raises_both", 5, 2, 1, 1, 5, 5, 5, 5, 20 },
        Books { "tops_out_at_20", 30, 3, 3, 3, 25, 20, 20, 20, 25 }),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(Panels, RewardPastTheIntegerRangeClamps)
{
    set("coins", INT_MAX - 10);
    // Level 5 must pay at least 10 for the sum to reach the limit. Plain int addition past INT_MAX
    // would be undefined behaviour, hence the clamp.
    play(1, 5);
    ASSERT_TRUE(call(gui(), "Win_game"));
    close_advert();
    click("Panels/level_success/Card/Next");
    EXPECT_EQ(get("coins"), INT_MAX);
}

TEST_F(Panels, LevelPastTheSceneTableGoesToTheMainMenu)
{
    play(4, 15);
    // A scene with 15 levels: next stores 16, and its set-up returns to the menu.
    GameStarter& starter = *GameStarter::instance;
    // Sixteen entries have indices 0 to 15, so level_no 16 is the first one past the end.
    starter.Levels.resize(16);
    starter.level_no = 16;
    ASSERT_TRUE(call(starter, "initial_level"));
    frames(1);
    EXPECT_EQ(scene(), "mainMenu");
    // The way back to the menu must be a deliberate check, not a script error raised by an index
    // out of range.
    EXPECT_THAT(world.script_errors(), ::testing::IsEmpty());
}

TEST_F(Panels, RetryAndHomeAdvertsFollowTheRemoteSwitches)
{
    services->remote_config()->set("velodrin_int_ad_fail_retry", false);
    play(1, 2);
    ASSERT_TRUE(call(gui(), "fail_game"));
    // This request comes from the fail itself. The switch turned off above governs only the retry
    // button, so the count must still be 1 after Retry.
    EXPECT_EQ(ad_requests(AdKind::interstitial), 1);
    close_advert();
    click("Panels/fail_panel/Card/Retry");
    EXPECT_EQ(ad_requests(AdKind::interstitial), 1);
    EXPECT_FALSE(shown("Panels/fail_panel"));
    EXPECT_EQ(world.time().scale, 0.0f);
    seconds(6.6); // the loading panel set the time going again
    EXPECT_EQ(world.active_scene().index, 4);
    EXPECT_EQ(GameStarter::instance->level_no, 2);

    services->remote_config()->set("velodrin_int_ad_pause_home", true);
    frames(1);
    // The retried level opens on its start panel again, so it has to be started before it can be
    // paused.
    click("Canvas/start_panel/StartButton");
    click("Panels/ingame_panel/PauseButton");
    click("Panels/pause_panel/Card/Home");
    // One from the fail and one from Home; opening the pause panel adds none.
    EXPECT_EQ(ad_requests(AdKind::interstitial), 2);
    frames(1);
    EXPECT_EQ(scene(), "mainMenu");
}

// ---- the revive offer and adverts that do not come back ------------------------------

TEST_F(Panels, ReviveAfterAWatchedAdvertLetsTheLevelGoOn)
{
    play(1, 3);
    Timer::instance->StartTime = 0.2f;
    seconds(0.5);
    ASSERT_TRUE(shown("Panels/fail_panel"));
    close_advert();
    click("Panels/fail_panel/Card/Revive");
    EXPECT_TRUE(shown("Panels/resume_panel"));
    EXPECT_EQ(world.time().scale, 0.0f);

    // Skipped: nothing is paid and the offer stays, its buttons working.
    click("Panels/resume_panel/Card/Watch");
    // The first round ends the rewarded advert early. Pressing Watch again afterwards shows that a
    // skipped offer can be retried.
    EXPECT_THAT(ask(R"({"op":"ad_finish","watched":false})"), ::testing::HasSubstr(R"("ok":true)"));
    frames(2);
    EXPECT_TRUE(shown("Panels/resume_panel"));

    click("Panels/resume_panel/Card/Watch");
    EXPECT_THAT(ask(R"({"op":"ad_finish","watched":true})"), ::testing::HasSubstr(R"("ok":true)"));
    frames(1);
    EXPECT_FALSE(shown("Panels/resume_panel"));
    EXPECT_FALSE(shown("Panels/fail_panel"));
    EXPECT_TRUE(shown("Panels/ingame_panel"));
    EXPECT_EQ(world.time().scale, 1.0f);
    EXPECT_TRUE(game::GameManager1::is_start_game);
    // The fail removed the vehicle, so the revive has to put one back with the same tag.
    ASSERT_NE(world.find_with_tag("Player"), nullptr);
    EXPECT_TRUE(object("BusMusic").active_self());
    // The countdown restarts at the level's full time, not at what was left. The tolerance allows
    // for the frame that has already run.
    EXPECT_NEAR(Timer::instance->StartTime, gui().level_time[3], 0.1f);
    seconds(2.0);
    EXPECT_FALSE(shown("Panels/fail_panel")); // the countdown runs on
}

TEST_F(Panels, AnAdvertThatNeverClosesDoesNotStallTheLevel)
{
    play(1, 1);
    ASSERT_TRUE(call(gui(), "Win_game"));
    ASSERT_TRUE(services->adverts()->current().has_value()); // the win's interstitial is up
    // Called directly instead of by a tap, because the advert card is meant to stay open through
    // the whole test.
    ASSERT_TRUE(call(gui(), "next_park_level"));
    // Longer than the loading panel's 6.4 to 6.6 seconds, so an advert that held up the loading
    // would show as an unchanged level_no.
    seconds(7.0); // the card was never closed
    EXPECT_TRUE(services->adverts()->current().has_value());
    EXPECT_EQ(GameStarter::instance->level_no, 2);
}

// ---- the snow panels ----------------------------------------------------------------

// The hard scene, whose level panels run the snow controller.
class SnowPanels : public Panels {
protected:
    // Uses EXPECT because GoogleTest's ASSERT macros return without a value and so compile only in
    // void functions. Other values a test needs must be stored before this call, since it loads
    // the scene.
    game::snowingamegui& snow_level(int level)
    {
        set("mode", 3);
        set("snow_level", level);
        EXPECT_TRUE(world.load_scene_now(6));
        frames(1);
        auto* s = object("Panels").get_component<game::snowingamegui>();
        EXPECT_NE(s, nullptr);
        // Starts the level through the starter's own method rather than a tap on the start button,
        // as play() does.
        EXPECT_TRUE(call(*GameStarter::instance, "callPanelShow"));
        frames(1);
        return *s;
    }
};

TEST_F(SnowPanels, CountdownAtZeroFailsThroughTheSnowController)
{
    auto& s = snow_level(4);
    EXPECT_THAT(gameplay_events(), Contains(std::string("M3_LevelStart=4")));
    Timer::instance->StartTime = 0.3f;
    seconds(0.5);
    EXPECT_TRUE(shown("Panels/fail_panel"));
    EXPECT_EQ(world.time().scale, 0.0f);
    EXPECT_THAT(event_names(), Contains(std::string("Level_hard_failed_4")));
    EXPECT_EQ(ad_requests(AdKind::interstitial), 1);
    // A repeated fail asks for no second advert here either, in contrast to a repeated Win_game on
    // this controller.
    ASSERT_TRUE(call(s, "fail_game"));
    EXPECT_EQ(ad_requests(AdKind::interstitial), 1);
}

TEST_F(SnowPanels, NextPlaysTheFollowingSnowLevelAndRaisesTheCountByOne)
{
    set("coins", 0);
    set("snowunlock_level", 9); // replaying level 4
    auto& s = snow_level(4);
    ASSERT_TRUE(call(s, "Win_game"));
    ASSERT_TRUE(call(s, "Win_game")); // every call reports and asks for an advert
    EXPECT_EQ(count(gameplay_events(), "M3_LevelWin=4"), 2);
    EXPECT_EQ(ad_requests(AdKind::interstitial), 2);
    EXPECT_EQ(text_of("Panels/level_success/Card/coins_txt"), std::to_string(s.LevelReward[4]));
    ASSERT_TRUE(call(s, "next_btn_pressed"));
    // Two wins were reported, but the reward is paid once, by the next handler.
    EXPECT_EQ(get("coins"), s.LevelReward[4]);
    // Unlike the easy and medium counts, this one rises by one on every next, even when a lower
    // level is replayed: 9 becomes 10 after level 4.
    EXPECT_EQ(get("snowunlock_level"), 10);
    EXPECT_EQ(get("snow_level"), 5);
    seconds(6.6);
    EXPECT_EQ(world.active_scene().index, 6);
    EXPECT_EQ(GameStarter::instance->level_no, 5);
}

TEST_F(SnowPanels, ResumeBringsTheVehicleSoundsBack)
{
    auto& s = snow_level(2);
    engine::Object& audio = vehicle_audio();
    ASSERT_TRUE(call(s, "paused_btn_pressed"));
    EXPECT_FALSE(audio.active_self());
    EXPECT_EQ(world.time().scale, 0.0f);
    // The snow controller pauses without reporting the event that the other level panels send.
    EXPECT_THAT(event_names(), Not(Contains(::testing::HasSubstr("pausebtn"))));
    ASSERT_TRUE(call(s, "resume_btn_pressed"));
    EXPECT_TRUE(audio.active_self());
    EXPECT_TRUE(game::GameManager1::is_sound_playing);
    EXPECT_EQ(world.time().scale, 1.0f);
    EXPECT_FALSE(shown("Panels/pause_panel"));
}

} // namespace

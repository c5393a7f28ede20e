// The race through the race scene of content/: the opponent screen's
// timeline, the track and both cars, the garage's vehicle raced against an
// opponent at that vehicle's share of the track's speeds, the finish line's
// outcomes, the speed zones, the opponent put back on its path, and the race
// panels (pause, next, home, the control scheme) with their adverts and
// analytics.
#include <map>
#include <set>

#include <gmock/gmock.h>

#include "../support/content_files.h"
#include "../support/game_world.h"
#include "flow/Loading.h"
#include "gameplay/AISpeed.h"
#include "gameplay/FinishTrigger.h"
#include "gameplay/OpponentSearching.h"
#include "gameplay/RaceModeUI.h"
#include "gameplay/RacingLevelHandling.h"
#include "gameplay/RacingMode.h"
#include "platform/content/scene_loader.h"
#include "platform/core/log.h"
#include "platform/model/components.h"
#include "platform/physics/components.h"
#include "platform/physics/kit.h"
#include "platform/services/services.h"
#include "state/GameManger.h"

namespace {

using engine::services::AdKind;
using game::GameManger;
using game::RaceModeUI;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr int kRaceScene = 7;
constexpr const char* kModels[] = { "", "models/bus_city.glb", "models/minibus.glb", "models/bus_school.glb",
    "models/car_hatch.glb", "models/car_sedan.glb", "models/coach.glb" };

class Race : public game_test::GameWorld {
protected:
    // The analytics reporter comes from the splash and outlives the loads.
    Race() { load("splash"); }

    // Stores what the menus store and loads the race scene; its first frame
    // is the opponent screen's first run.
    void enter(int race_level, int controls = 0)
    {
        set("mode", 2);
        set("race_level", race_level);
        set("controls", controls);
        set("setavater", 1);
        ASSERT_TRUE(store->set_text("username", "Sam"));
        ASSERT_TRUE(world.load_scene_now(kRaceScene));
        frames(1);
    }
    // Through the opponent screen and the cut-scene: the race runs.
    void start(int race_level)
    {
        enter(race_level);
        seconds(11.1);
        ASSERT_TRUE(shown("Panels/ingame_panel"));
    }

    void set(const char* key, int value) { ASSERT_TRUE(store->set_int(key, value)); }
    int get(const char* key) const { return store->get_int(key); }
    bool shown(std::string_view path)
    {
        engine::Object* o = world.find(path);
        return o && o->active_in_hierarchy();
    }
    RaceModeUI& ui() { return *RaceModeUI::instance; }
    engine::Object* player() { return world.find_with_tag("Player"); }
    engine::Object* opponent() { return world.find_with_tag("AI"); }
    engine::physics::AiCarController& driver()
    {
        return *opponent()->get_component<engine::physics::AiCarController>();
    }
    engine::physics::RigidBody& body(engine::Object& car)
    {
        return *car.get_component<engine::physics::RigidBody>();
    }
    engine::physics::CarController& car()
    {
        return *player()->get_component<engine::physics::CarController>();
    }
    std::string track() { return game::RacingMode::instance->temp_level->name(); }
    game::RacingMode& racing() { return *game::RacingMode::instance; }
    // Whether the opponent's top speed is one the track gives (its own or a
    // zone's: the grid may lie in a zone) at the raced vehicle's share.
    bool opponent_at_its_share()
    {
        const engine::Object& t = *racing().temp_level;
        std::vector<float> speeds { t.get_component<game::RacingLevelHandling>()->AISpeed };
        for (const auto* zone : t.get_components_in_children<game::AISpeed>())
            speeds.push_back(zone->Speed);
        const float factor = racing().AISpeedFactor[racing().player_no];
        for (float s : speeds)
            if (std::abs(driver().max_speed() - s * factor) < 1e-3f)
                return true;
        ADD_FAILURE() << "the opponent's top speed " << driver().max_speed() << " is none of the track's at "
                      << factor;
        return false;
    }
    game::FinishTrigger& finish() { return component<game::FinishTrigger>(track() + "/Finish"); }

    // Puts a car on the finish line (it crosses at the next physics step).
    void cross(engine::Object& c)
    {
        const engine::Object& line = object(track() + "/Finish");
        c.transform().set_position(line.transform().position() + engine::Vec3(0, 0.8f, 0));
        c.transform().set_rotation(line.transform().rotation());
    }

    long count_event(const std::string& e) const
    {
        const auto all = gameplay_events();
        return std::count(all.begin(), all.end(), e);
    }
};

// ---- the start sequence ----------------------------------------------------------

TEST_F(Race, TheOpponentScreenAndCutSceneRunOnGameTime)
{
    enter(1);
    auto& screen = component<game::OpponentSearching>("OpponentPanel");
    EXPECT_TRUE(shown("OpponentPanel"));
    EXPECT_EQ(text_of("OpponentPanel/Backdrop/You/Name"), "Sam");
    EXPECT_FALSE(shown("OpponentPanel/Backdrop/You/Avatars/A0"));
    EXPECT_TRUE(shown("OpponentPanel/Backdrop/You/Avatars/A1")) << "the stored avatar";
    EXPECT_TRUE(shown("OpponentPanel/SearchingAudio"));
    EXPECT_FALSE(shown("Panels/ingame_panel"));

    // A pause holds the whole timeline.
    world.set_time_scale(0.0f);
    seconds(20);
    EXPECT_FALSE(shown("OpponentPanel/Backdrop/Opponent/Name"));
    world.set_time_scale(1.0f);

    seconds(4.4);
    EXPECT_FALSE(shown("OpponentPanel/Backdrop/Opponent/Name"));
    seconds(0.2); // 4.6 s: the opponent is presented
    EXPECT_TRUE(shown("OpponentPanel/Backdrop/Opponent/Name"));
    EXPECT_EQ(text_of("OpponentPanel/Backdrop/Opponent/Name"), screen.AINames[screen.index]);
    EXPECT_TRUE(shown(screen.AIAvatar[screen.index]->object().path()));
    EXPECT_TRUE(shown("OpponentPanel/SelectedAudio"));
    EXPECT_FALSE(shown("OpponentPanel/Backdrop/Versus"));
    seconds(0.7); // 5.3 s
    EXPECT_TRUE(shown("OpponentPanel/Backdrop/Versus"));
    EXPECT_FALSE(shown("OpponentPanel/SelectedAudio"));
    seconds(1.8); // 7.1 s
    EXPECT_EQ(world.find("Track01"), nullptr);
    seconds(0.2); // 7.3 s: track, cars and cut-scene
    EXPECT_FALSE(shown("OpponentPanel"));
    ASSERT_TRUE(shown("Track01")) << "race level 1 plays entry 1 of Levels";
    ASSERT_NE(player(), nullptr);
    ASSERT_NE(opponent(), nullptr);
    EXPECT_TRUE(shown("CutScene"));
    EXPECT_FALSE(driver().driving());
    EXPECT_TRUE(shown("RaceMusic"));
    seconds(3.6); // 10.9 s: the controls not yet
    EXPECT_FALSE(shown("Panels/ingame_panel"));
    EXPECT_FALSE(shown("ControlsCanvas")) << "the driving controls follow the in-race panel";
    seconds(0.2); // 11.1 s
    EXPECT_TRUE(shown("Panels/ingame_panel"));
    EXPECT_TRUE(shown("ControlsCanvas"));
    EXPECT_EQ(world.find("CutScene"), nullptr);
    EXPECT_TRUE(driver().driving());
    EXPECT_EQ(gameplay_events(), std::vector<std::string> { "M2_LevelStart=1" });
}

TEST_F(Race, EachRaceDrawsItsOpponentAnew)
{
    std::set<int> drawn;
    for (int i = 0; i < 8; ++i) {
        enter(1);
        seconds(4.6);
        drawn.insert(component<game::OpponentSearching>("OpponentPanel").index);
    }
    EXPECT_GT(drawn.size(), 1u);
}

TEST_F(Race, AllRacesWonPlaysTheLastTrackRatherThanNone)
{
    start(16);
    EXPECT_EQ(track(), "Track15");
    EXPECT_NE(opponent(), nullptr);
    EXPECT_TRUE(world.script_errors().empty()) << world.script_errors().front();
    EXPECT_EQ(get("race_level"), 16) << "the stored value stays as written";
}

// ---- the raced vehicle ----------------------------------------------------------

// Each garage vehicle races as the academy drives it (its model and its
// handling), and the opponent gets that vehicle's share of the track's pace.
TEST_F(Race, TheStoredVehicleRacesWithItsOwnHandlingAgainstItsShareOfTheSpeed)
{
    for (int vehicle = 1; vehicle <= 6; ++vehicle) {
        SCOPED_TRACE(vehicle);
        GameManger::gun_no = vehicle;
        enter(2);
        seconds(7.3); // the track and both cars exist
        const auto players = world.find_all_with_tag("Player");
        ASSERT_EQ(players.size(), 1u);
        EXPECT_EQ(players.front()->get_component<engine::model::Model>()->model, kModels[vehicle]);
        auto garage
            = app->content().load_template("templates/vehicles/vehicle_" + std::to_string(vehicle) + ".json");
        ASSERT_TRUE(garage) << garage.error().message;
        const auto want = (*garage)->get_component<engine::physics::CarController>()->desc();
        const auto got = car().desc();
        EXPECT_FLOAT_EQ(got.top_speed_kmh, want.top_speed_kmh);
        EXPECT_FLOAT_EQ(got.mass, want.mass);
        EXPECT_FLOAT_EQ(got.engine_force, want.engine_force);
        EXPECT_FALSE(shown(player()->path() + "/DirectionArrow")) << "a race has nothing to point at";
        EXPECT_TRUE(shown("RaceMusic"));
        // Its share of the pace through curves too: a curve's speed goes with
        // the square root of the grip the driver plans it with.
        const float factor = racing().AISpeedFactor[vehicle];
        const float grip = racing().AICars->get_component<engine::physics::AiCarController>()->cornerGrip;
        EXPECT_FLOAT_EQ(driver().cornerGrip, grip * factor * factor);
        EXPECT_TRUE(opponent_at_its_share());
    }
    EXPECT_THAT(world.script_errors(), IsEmpty());
}

// A vehicle number the race has no vehicle for still races: vehicle 1, with
// an error in the log, never a race without a car.
TEST_F(Race, AVehicleNumberWithoutAVehicleRacesVehicleOne)
{
    for (int vehicle : { 0, 7, -2 }) {
        SCOPED_TRACE(vehicle);
        GameManger::gun_no = vehicle;
        const auto since = engine::log::last_seq();
        start(1);
        ASSERT_NE(player(), nullptr);
        EXPECT_EQ(player()->get_component<engine::model::Model>()->model, kModels[1]);
        EXPECT_EQ(GameManger::gun_no, 1) << "the music and the finish follow the raced vehicle";
        EXPECT_TRUE(opponent_at_its_share());
        bool logged = false;
        for (const auto& l : engine::log::lines_since(since))
            logged = logged || (l.level == "error" && l.text.find("racing vehicle 1") != std::string::npos);
        EXPECT_TRUE(logged);
    }
    EXPECT_THAT(world.script_errors(), IsEmpty());
}

// ---- the finish line -------------------------------------------------------------

struct Crossing {
    const char* name;
    double ai_at; // seconds after the start; < 0 never
    double player_at; // < 0 never
    const char* outcome; // "won", "lost", "one" (either, once) or ""
};

class Finish : public Race, public ::testing::WithParamInterface<Crossing> { };

TEST_P(Finish, DecidesTheRaceOnce)
{
    const Crossing& c = GetParam();
    start(1);
    driver().stop_driving(); // only the crossings below move the cars
    const int interstitials = ad_requests(AdKind::interstitial);
    double t = 0;
    bool ai_done = c.ai_at < 0, player_done = c.player_at < 0;
    while (t < 16) {
        if (!ai_done && t >= c.ai_at) {
            cross(*opponent());
            ai_done = true;
        }
        if (!player_done && t >= c.player_at) {
            cross(*player());
            player_done = true;
        }
        frames(1);
        t += kFrame;
    }
    std::string expected = c.outcome;
    if (expected == "one") // the order of two entries in one step decides which
        expected = shown("Panels/level_success") ? "won" : "lost";
    const bool won = expected == "won", lost = expected == "lost";
    EXPECT_EQ(shown("Panels/level_success"), won);
    EXPECT_EQ(shown("Panels/fail_panel"), lost);
    EXPECT_EQ(count_event("M2_LevelWin=1"), won ? 1 : 0);
    EXPECT_EQ(count_event("M2_LevelFailed=1"), lost ? 1 : 0);
    EXPECT_EQ(ad_requests(AdKind::interstitial) - interstitials, won || lost ? 1 : 0);
    EXPECT_EQ(finish().decided(), won || lost);
    if (won || lost) {
        EXPECT_EQ(player(), nullptr) << "the outcome takes the player's car off";
    }
    EXPECT_FLOAT_EQ(world.time().scale, 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Race, Finish,
    ::testing::Values(Crossing { "PlayerFirst", -1, 0.5, "won" },
        Crossing { "OpponentThenPlayerWithinFour", 0.5, 2.5, "lost" },
        Crossing { "OpponentThenPlayerAfterFour", 0.5, 6.0, "lost" },
        Crossing { "OpponentOnly", 0.5, -1, "" }, Crossing { "BothInOneStep", 0.5, 0.5, "one" }),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(Race, ThePlayerCrossingFirstFreezesTheOpponentAndStopsTheCar)
{
    start(1);
    cross(*player());
    frames(3);
    EXPECT_TRUE(body(*opponent()).is_kinematic());
    EXPECT_FALSE(driver().driving());
    EXPECT_FLOAT_EQ(body(*player()).get_mass(), 5000.0f);
    EXPECT_FLOAT_EQ(car().maxEngineVolume, 0.0f);
    EXPECT_TRUE(shown(track() + "/Finish/FinishCamera"));
    EXPECT_TRUE(shown(track() + "/Finish/Particles"));
    EXPECT_TRUE(car().input_enabled()) << "the car rolls on for half a real second";
    // The stop counts real time: a pause does not hold it.
    world.set_time_scale(0.0f);
    seconds(0.6);
    EXPECT_FALSE(car().input_enabled());
    EXPECT_TRUE(body(*player()).is_kinematic());
    EXPECT_FALSE(shown("Panels/level_success")) << "the outcome waits 4 s of game time";
    world.set_time_scale(1.0f);
    seconds(4);
    EXPECT_TRUE(shown("Panels/level_success"));
    EXPECT_EQ(text_of("Panels/level_success/Card/coins_txt"), std::to_string(ui().LevelReward[1]));
}

// ---- the opponent ----------------------------------------------------------------

TEST_F(Race, SpeedZonesSetTheOpponentsTopSpeedAndIgnoreThePlayer)
{
    GameManger::gun_no = 3; // a bus: the opponent drives its share of the zone's speed
    start(1);
    const std::string zone = track() + "/SpeedZones/Z00";
    const float speed = component<game::AISpeed>(zone).Speed * racing().AISpeedFactor[3];
    driver().set_max_speed(33.0f);
    const float before = driver().max_speed();
    ASSERT_NE(before, speed);
    player()->transform().set_position(object(zone).transform().position() + engine::Vec3(0, 0.8f, 0));
    frames(3);
    EXPECT_EQ(driver().max_speed(), before);
    const auto put_opponent = [&](float ahead) {
        opponent()->transform().set_position(
            object(zone).transform().position() + engine::Vec3(0, 0.8f, ahead));
        frames(3);
    };
    for (int i = 0; i < 2; ++i) { // again: the same speed
        put_opponent(25.0f);
        driver().set_max_speed(33.0f);
        put_opponent(0.0f);
        EXPECT_EQ(driver().max_speed(), speed);
    }
}

TEST_F(Race, AnOpponentStuckForTenSecondsIsPutBackAtItsLastWaypoint)
{
    start(1);
    driver().set_max_speed(1.0f); // crawls: stuck as far as the driver can tell
    seconds(9.5);
    EXPECT_EQ(driver().respawns(), 0);
    seconds(1.0);
    EXPECT_EQ(driver().respawns(), 1);
}

// ---- the race panels -------------------------------------------------------------

TEST_F(Race, PauseSilencesTheEngineAndResumeRestoresTheRaceValues)
{
    start(1);
    // The race's vehicles carry the values resume restores, so a pause never
    // changes how the engine sounds.
    const float before[] = { car().idleVolume, car().maxEnginePitch, car().maxEngineVolume,
        car().minEnginePitch, car().minEngineVolume };
    car().idleVolume = 0.3f;
    car().maxEnginePitch = 2.0f;
    ui().paused_btn_pressed();
    EXPECT_FLOAT_EQ(world.time().scale, 0.0f);
    EXPECT_TRUE(shown("Panels/pause_panel"));
    EXPECT_FALSE(shown(player()->path() + "/All Audio Sources"));
    for (float v : { car().idleVolume, car().maxEnginePitch, car().maxEngineVolume, car().minEnginePitch,
             car().minEngineVolume })
        EXPECT_FLOAT_EQ(v, 0.0f);
    ui().resume_btn_pressed();
    EXPECT_FLOAT_EQ(world.time().scale, 1.0f);
    EXPECT_TRUE(shown("Panels/ingame_panel"));
    EXPECT_FALSE(shown("Panels/pause_panel"));
    EXPECT_TRUE(shown(player()->path() + "/All Audio Sources"));
    EXPECT_FLOAT_EQ(car().idleVolume, 1.0f);
    EXPECT_FLOAT_EQ(car().maxEnginePitch, 1.75f);
    EXPECT_FLOAT_EQ(car().maxEngineVolume, 1.0f);
    EXPECT_FLOAT_EQ(car().minEnginePitch, 0.75f);
    EXPECT_FLOAT_EQ(car().minEngineVolume, 1.0f);
    const float after[] = { car().idleVolume, car().maxEnginePitch, car().maxEngineVolume,
        car().minEnginePitch, car().minEngineVolume };
    EXPECT_THAT(after, ::testing::ElementsAreArray(before));
}

TEST_F(Race, TheStoredTiltSchemeIsAppliedWhenThePanelsFirstRun)
{
    enter(1, 2);
    EXPECT_FALSE(shown("Panels/pause_panel/Card/Schemes/Buttons/Active"));
    EXPECT_FALSE(shown("Panels/pause_panel/Card/Schemes/Wheel/Active"));
    EXPECT_TRUE(object("Panels/pause_panel/Card/Schemes/Tilt/Active").active_self());
    EXPECT_EQ(world.find_first<engine::physics::MobileInput>()->mode(), 1) << "the kit's tilt";
    ui().control_btn_pressed(7);
    EXPECT_EQ(get("controls"), 2);
}

struct Exit {
    const char* name;
    int race_level;
    const char* button; // next, home or restart
    int scene; // the loading panel's scene
    bool gameplay;
    int stored_after; // race_level
    bool paid;
};

class Leaving : public Race, public ::testing::WithParamInterface<Exit> { };

TEST_P(Leaving, PaysAndUnlocksOnlyOnNext)
{
    const Exit& c = GetParam();
    set("coins", 100);
    start(c.race_level);
    cross(*player());
    seconds(4.2);
    ASSERT_TRUE(shown("Panels/level_success"));
    const std::string button = c.button;
    if (button == "next")
        ui().next_btn_pressed();
    else if (button == "home")
        ui().home_btn_pressed();
    else
        ui().restart_btn_pressed();
    EXPECT_TRUE(shown("Panels/loading_panel"));
    if (button != "restart") {
        EXPECT_FALSE(shown("Panels/level_success"));
    }
    auto& loading = component<game::Loading>("Panels/loading_panel");
    EXPECT_EQ(loading.scen_index, c.scene);
    EXPECT_EQ(loading.is_gamePlay, c.gameplay);
    EXPECT_EQ(get("race_level"), c.stored_after);
    EXPECT_EQ(get("coins"), 100 + (c.paid ? ui().LevelReward[c.race_level] : 0));
    seconds(7);
    EXPECT_EQ(world.active_scene().index, c.scene);
}

INSTANTIATE_TEST_SUITE_P(Race, Leaving,
    ::testing::Values(Exit { "NextAfterRace3", 3, "next", 3, true, 4, true },
        Exit { "NextAfterTheLastRace", 15, "next", 1, false, 16, true },
        Exit { "Home", 3, "home", 3, false, 3, false }, Exit { "Restart", 3, "restart", 3, true, 3, false }),
    [](const auto& p) { return std::string(p.param.name); });

// ---- content ---------------------------------------------------------------------

// validate rejects a track the opponent cannot drive or nobody can finish.
TEST(RaceContent, ATrackWithoutFinishLineOrWaypointsIsAnError)
{
    app::register_all_classes();
    engine::log::set_stderr_level(spdlog::level::off);
    const std::map<std::string, std::string> files = {
        { "build.json", R"({"scenes": []})" },
        { "templates/no_finish.json", R"({"object": {"name": "T", "components": [
  {"type": "RacingLevelHandling", "Player_Pos": "T", "AI_Start_Pos": "T", "CutsenePoint": "T",
   "waypoints": ["T/A", "T/B"]}],
  "children": [{"name": "A"}, {"name": "B"}]}})" },
        { "templates/no_path.json", R"({"object": {"name": "U", "components": [
  {"type": "RacingLevelHandling", "Player_Pos": "U", "AI_Start_Pos": "U", "CutsenePoint": "U"}],
  "children": [{"name": "Line", "components": [{"type": "FinishTrigger"}]}]}})" },
    };
    EXPECT_THAT(game_test::validate_files("race_content", files),
        ::testing::UnorderedElementsAre(
            HasSubstr("templates/no_finish.json:2: T: RacingLevelHandling: the track "
                      "has no finish line"),
            HasSubstr(
                "templates/no_path.json:2: U: RacingLevelHandling.waypoints: needs at least two waypoints")));
}

} // namespace

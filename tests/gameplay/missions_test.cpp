// Passenger and luggage missions and the parking objectives, played through
// the academy scenes of content/ with the real physics and triggers: the
// vehicle is moved into each trigger, the characters walk on their own.
#include <functional>
#include <map>

#include <gmock/gmock.h>

#include "../support/content_files.h"
#include "../support/game_world.h"
#include "gameplay/LevelHandle.h"
#include "gameplay/PassengrPath.h"
#include "gameplay/ingamegui.h"
#include "gameplay/passangerMovement.h"
#include "gameplay/passangercontroller.h"
#include "gameplay/snowingamegui.h"
#include "gameplay/stop_me.h"
#include "platform/anim/animator.h"
#include "platform/physics/components.h"
#include "platform/physics/kit.h"

namespace {

using game::GameStarter;
using game::LevelHandle;
using game::passangerMovement;
using game::PassengrPath;
using game::Timer;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

class Missions : public game_test::GameWorld {
protected:
    // Stores the mode and level, loads the scene, presses the start button.
    void play(int mode, const char* key, int level, const char* scene_name)
    {
        EXPECT_TRUE(store->set_int("mode", mode));
        EXPECT_TRUE(store->set_int(key, level));
        load(scene_name);
        m_bus = world.find_with_tag("Player");
        ASSERT_TRUE(m_bus);
        ASSERT_TRUE(m_bus->get_component<engine::physics::RigidBody>());
        frames(1);
        ASSERT_TRUE(call(*GameStarter::instance, "callPanelShow"));
        frames(1);
        log_from = engine::log::last_seq();
    }

    engine::Object& controls(bool snow = false)
    {
        return snow ? *game::snowingamegui::instance->disable_obj[0]
                    : *game::ingamegui::instance->disable_obj[0];
    }

    // The vehicle placed at the start (a won or lost level takes it off).
    engine::Object& bus() { return *m_bus; }
    bool held() { return bus().get_component<engine::physics::RigidBody>()->is_kinematic(); }

    // Puts the bus at a place (its centre on the road) facing `yaw`; the
    // physics notices the move at the next step.
    void put_bus(engine::Vec3 at, float yaw)
    {
        bus().transform().set_position(at);
        bus().transform().set_euler_angles({ 0, yaw, 0 });
    }

    // Runs frames until the condition holds; false after `max_seconds`.
    bool until(const std::function<bool()>& done, double max_seconds = 10)
    {
        for (double t = 0; t < max_seconds; t += kFrame) {
            if (done())
                return true;
            frames(1);
        }
        return done();
    }

    // Log lines since play() (or the last call of this).
    int logged(std::string_view text)
    {
        int n = 0;
        for (const auto& l : engine::log::lines_since(log_from))
            n += l.text.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
    // A win reaches the controller: its success panel shows. The log line
    // tells which controller was called.
    bool won() { return shown("Panels/level_success"); }
    int wins() { return logged("the level is won: ingamegui.Win_game"); }
    int snow_wins() { return logged("the level is won: snowingamegui.Win_game"); }

    LevelHandle& level() { return *LevelHandle::instance; }
    // A path inside the placed level.
    std::string L(std::string_view path) { return level().object().path() + "/" + std::string(path); }
    engine::Object& character(int i) { return *level().passangers[i]; }
    passangerMovement& walker(int i) { return *character(i).get_component<passangerMovement>(); }
    bool shown(std::string_view path) { return object(path).active_in_hierarchy(); }
    float countdown() { return Timer::instance->StartTime; }
    bool fade_on() { return GameStarter::instance->fadeScreen->enabled(); }

    // The easy scene's first luggage level, found by playing its levels in turn.
    int first_luggage_level()
    {
        const int last = static_cast<int>(GameStarter::instance->Levels.size()) - 1;
        for (int n = 1; n <= last; ++n) {
            play(1, "level_no", n, "DrivingAcademy");
            if (level().is_packages)
                return n;
        }
        ADD_FAILURE() << "the easy scene has no luggage level";
        return 1;
    }

    // Puts the bus in a point's lane with its front just past the post, as
    // a driver stops there.
    void arrive_at(std::string_view point)
    {
        const engine::Transform& t = object(point).transform();
        const engine::Vec3 forward = t.rotation() * engine::Vec3(0, 0, 1);
        put_bus(t.position() - 5.5f * forward + engine::Vec3(0, 1.75f, 0), t.euler_angles().y);
    }

    // Level 1's pick-up.
    void board_level_1()
    {
        arrive_at(L("Pickup"));
        ASSERT_TRUE(until([&] { return !shown("Panels/ingame_panel/GameTime"); }, 1));
        ASSERT_TRUE(until([&] { return !character(0).active_self(); }, 5)) << "nobody boarded";
    }

    std::uint64_t log_from = 0;
    engine::Ref<engine::Object> m_bus;
};

TEST_F(Missions, PassengersBoardAtThePickUpWhileTheVehicleIsHeld)
{
    play(1, "level_no", 1, "DrivingAcademy");
    ASSERT_THAT(world.script_errors(), IsEmpty());
    EXPECT_EQ(level().counter, 0);
    EXPECT_TRUE(shown(L("Pickup"))) << "the first direction object makes the first point reachable";
    EXPECT_FALSE(shown(L("Drop")));
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(character(i).active_self());

    // A character walking into the point changes nothing: only "Player" counts.
    character(1).set_active(true);
    character(1).transform().set_position({ -2, 0, -10 });
    frames(3);
    EXPECT_TRUE(shown("Panels/ingame_panel/GameTime"));
    character(1).set_active(false);

    arrive_at(L("Pickup"));
    ASSERT_TRUE(until([&] { return !shown("Panels/ingame_panel/GameTime"); }, 1));
    EXPECT_TRUE(held());
    EXPECT_FALSE(controls().active_self());
    EXPECT_TRUE(fade_on());
    EXPECT_EQ(level().counter, 1);
    EXPECT_FALSE(shown(L("Pickup")));
    EXPECT_TRUE(shown(L("Drop"))) << "the advance activates the next point at once";
    EXPECT_EQ(walker(0).target.get(), bus().find_child("Target"));
    EXPECT_EQ(walker(1).target1.get(), bus().find_child("Target (1)"));
    EXPECT_EQ(walker(2).target2.get(), bus().find_child("Target (2)"));
    const float before = countdown();

    ASSERT_TRUE(until([&] { return !character(0).active_self(); }, 5)) << "nobody boarded";
    EXPECT_FALSE(held());
    EXPECT_TRUE(shown("Panels/ingame_panel/GameTime"));
    EXPECT_TRUE(controls().active_self());
    // It stood still while hidden, then gained 30 s (and counts again from that frame).
    EXPECT_NEAR(countdown(), before + 30.0f, 1.5 * kFrame);
    EXPECT_THAT(world.script_errors(), IsEmpty());
}

TEST_F(Missions, RealTimeHandOversRunOnWhilePausedAndGameTimeWaitsDoNot)
{
    play(1, "level_no", 1, "DrivingAcademy");
    board_level_1();
    // The fade of the boarding ends 2 real seconds later, also while paused.
    world.set_time_scale(0.0f);
    EXPECT_TRUE(fade_on());
    seconds(2.1);
    EXPECT_FALSE(fade_on());
    world.set_time_scale(1.0f);

    game::GameManager1::passangerno = 1;
    const float before = countdown();
    arrive_at(L("Drop"));
    ASSERT_TRUE(until([&] { return held(); }, 1));
    // The countdown runs until the bus is in: the physics step that notices
    // the move comes in that frame or the next, as the 50 Hz steps fall.
    EXPECT_NEAR(countdown(), before + 30.0f, 1.5 * kFrame) << "the drop";
    EXPECT_TRUE(character(2).active_self());
    EXPECT_FALSE(GameStarter::instance->callPanel->active_self());
    character(1).set_tag("Untagged"); // as if it had boarded first

    // Paused: the passengers walk on, the watched one is tagged again and the
    // fade ends after 1 real second, but the call panel (3 game seconds) waits.
    world.set_time_scale(0.0f);
    const engine::Vec3 from = character(0).transform().position();
    seconds(1.1);
    EXPECT_GT(glm::distance(character(0).transform().position(), from), 1.0f);
    EXPECT_EQ(character(1).tag(), "Passenger");
    EXPECT_FALSE(fade_on());
    seconds(5);
    EXPECT_FALSE(GameStarter::instance->callPanel->active_self());
    world.set_time_scale(1.0f);

    // A passenger reaching a stop ends the drop: the last point, so the
    // level completes 0.5 + 3 game seconds later, held all the while.
    ASSERT_TRUE(until([&] { return level().counter == 2; }, 6)) << "nobody reached a stop";
    EXPECT_TRUE(held());
    EXPECT_EQ(wins(), 0);
    world.set_time_scale(0.0f);
    seconds(5);
    EXPECT_EQ(wins(), 0) << "the completion waits count game time";
    world.set_time_scale(1.0f);
    seconds(3.3);
    EXPECT_EQ(wins(), 0);
    EXPECT_FALSE(won());
    seconds(0.4);
    EXPECT_EQ(wins(), 1);
    EXPECT_TRUE(won());
    EXPECT_THAT(world.script_errors(), IsEmpty());
}

TEST_F(Missions, LuggageRidesOnTheVehicleFromPickUpToDrop)
{
    play(1, "level_no", 1, "DrivingAcademy");
    play(1, "level_no", first_luggage_level(), "DrivingAcademy");
    ASSERT_TRUE(level().is_packages);
    const int bag = level().temp;
    auto& carried = *bus().find_path("Door")->get_component<game::PassengrPath>()->bags[bag];
    EXPECT_FALSE(carried.active_self());

    arrive_at(L("Pickup"));
    ASSERT_TRUE(until([&] { return held(); }, 1));
    // The porter activated last carries the bag to the vehicle.
    EXPECT_EQ(passangerMovement::instance.get(), &walker(2));
    EXPECT_TRUE(walker(2).bag[bag]->active_self());
    EXPECT_FALSE(walker(0).bag[bag]->active_self());

    ASSERT_TRUE(until([&] { return !held(); }, 5)) << "no porter reached the vehicle";
    EXPECT_TRUE(carried.active_self());
    EXPECT_FALSE(walker(2).bag[bag]->active_self());
    EXPECT_FALSE(level().picksanddroppoints[0]->get_component<game::passangercontroller>()->pickup);
    EXPECT_EQ(walker(2).target.get(), &object(L("Pickup/Stand"))) << "the carrier walks back";
    // The other porters stay behind instead of following the vehicle.
    EXPECT_FALSE(walker(0).target);
    EXPECT_FALSE(walker(1).target1);
    EXPECT_TRUE(character(0).active_self()) << "porters stay in the street";

    // At the drop the porters start beside the door, so one takes the bag at
    // once; the level moves on 1 + 6 real seconds after the drop began.
    arrive_at(L("Drop"));
    ASSERT_TRUE(until([&] { return held(); }, 1));
    ASSERT_TRUE(until([&] { return !carried.active_self(); }, 2)) << "no porter took the bag";
    EXPECT_TRUE(walker(2).bag[bag]->active_self());
    world.set_time_scale(0.0f);
    seconds(6.6);
    EXPECT_EQ(level().counter, 1);
    seconds(0.5);
    EXPECT_EQ(level().counter, 2) << "the luggage follow-up counts real seconds";
    world.set_time_scale(1.0f);
    // The bag delivered, the level goes on to its finish line.
    EXPECT_EQ(wins(), 0);
    arrive_at(L("Finish"));
    ASSERT_TRUE(until([&] { return won(); }, 4));
    EXPECT_EQ(wins(), 1);
    EXPECT_THAT(world.script_errors(), IsEmpty());
}

// A snow luggage level with two pick-ups: the porters appear at each drop
// inside the bus's boarding trigger and stay in the street afterwards, tagged
// "Passenger" again. Only the first porter to reach the held bus pays, and a
// porter the bus meets later is just a pedestrian.
TEST_F(Missions, EachLuggageHandOverPaysOnceAndPortersStayBehind)
{
    play(3, "snow_level", 8, "HardDrivingAcademy");
    ASSERT_TRUE(level().is_packages);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(character(i).tag(), "Passenger");
    auto& carried = *PassengrPath::instance->bags[level().temp];
    const auto bus_target = [&](int i) {
        const passangerMovement& m = walker(i);
        for (const auto* t : { &m.target, &m.target1, &m.target2 })
            if (*t && (*t)->parent() == &bus())
                return true;
        return false;
    };
    // Drives the bus into a point (its front at the point's post), waits for
    // the hand-over and returns what it paid.
    const auto stop_at = [&](const char* point) {
        engine::Object& p = object(L(point));
        const float before = countdown();
        put_bus(p.transform().transform_point({ 0, 1.75f, -5.5f }), p.transform().euler_angles().y);
        EXPECT_TRUE(until([&] { return held(); }, 1)) << point;
        EXPECT_TRUE(until([&] { return !held(); }, 6)) << point << ": nobody reached the bus";
        return countdown() - before;
    };
    // Drives on 25 m and back to where it stood (nobody waits there now).
    const auto pass_by_again = [&](engine::Vec3 at, float yaw) {
        const float before = countdown();
        put_bus(at + bus().transform().forward() * 25.0f, yaw);
        seconds(1);
        put_bus(at, yaw);
        seconds(3);
        return countdown() - before;
    };

    EXPECT_NEAR(stop_at("Pickup1_SouthLane"), 30.0f, 3 * kFrame) << "one porter loads the bag";
    EXPECT_TRUE(carried.active_self());
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(bus_target(i)) << "porter " << i << " follows the bus";
    const engine::Vec3 pickup = bus().transform().position();
    EXPECT_NEAR(pass_by_again(pickup, 0), -4.0f, 0.2f) << "porters at the pick-up paid again";

    EXPECT_NEAR(stop_at("Drop1_RingNorth"), 60.0f, 3 * kFrame) << "the drop and one hand-over";
    EXPECT_FALSE(carried.active_self());
    ASSERT_TRUE(until([&] { return level().counter == 2; }, 8));
    const engine::Vec3 drop = bus().transform().position();
    EXPECT_NEAR(pass_by_again(drop, 90), -4.0f, 0.2f) << "porters at the drop paid again";
    EXPECT_FALSE(carried.active_self());

    // The next pick-up starts everybody afresh: the last carrier no longer
    // heads for the old drop's stands.
    EXPECT_NEAR(stop_at("Pickup2_RingEast"), 30.0f, 3 * kFrame);
    EXPECT_TRUE(carried.active_self());
    const engine::Object& stand = object(L("Pickup2_RingEast/Stand"));
    seconds(4);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(bus_target(i)) << "porter " << i << " follows the bus";
        EXPECT_LT(glm::distance(character(i).transform().position(), stand.transform().position()), 6.0f)
            << "porter " << i << " walked off";
    }
    EXPECT_THAT(world.script_errors(), IsEmpty());
}

struct Finish {
    const char* name;
    int mode;
    const char* key;
    const char* scene;
    int wins, snow_wins;

    friend void PrintTo(const Finish& c, std::ostream* os) { *os << c.name; }
};

class FinishPoint : public Missions, public ::testing::WithParamInterface<Finish> { };

TEST_P(FinishPoint, HoldsTheVehicleAndWinsThroughTheModesController)
{
    const Finish& c = GetParam();
    play(c.mode, c.key, 1, c.scene);
    auto* finish = app->content().load_template("templates/academy/finish_point.json").value();
    world.instantiate(*finish, { -2, 0, 20 }, {});
    put_bus({ -2, 1.75f, 16 }, 0);
    ASSERT_TRUE(until([&] { return held(); }, 1));
    EXPECT_FALSE(shown("Panels/ingame_panel/GameTime"));
    seconds(0.45);
    EXPECT_EQ(wins() + snow_wins(), 0);
    seconds(4);
    EXPECT_EQ(wins(), c.wins);
    EXPECT_EQ(snow_wins(), c.snow_wins);
    EXPECT_EQ(won(), c.wins + c.snow_wins > 0);
    EXPECT_THAT(world.script_errors(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Modes, FinishPoint,
    ::testing::Values(Finish { "easy", 1, "level_no", "DrivingAcademy", 1, 0 },
        Finish { "hard", 3, "snow_level", "HardDrivingAcademy", 0, 1 },
        Finish { "medium_shows_no_win", 4, "Parking_level", "MadiumDrivingAcademy", 0, 0 }),
    [](const auto& row) { return std::string(row.param.name); });

struct CallPanel {
    int counter;
    bool before, after;
};

class ShowCallPanel : public Missions, public ::testing::WithParamInterface<CallPanel> { };

// Two points: shown below n - 1, hidden at n, left alone in between.
TEST_P(ShowCallPanel, FollowsTheCounter)
{
    const CallPanel& c = GetParam();
    play(1, "level_no", 1, "DrivingAcademy");
    GameStarter::instance->callPanel->set_active(c.before);
    level().counter = c.counter;
    ASSERT_TRUE(
        call(*level().picksanddroppoints[1]->get_component<game::passangercontroller>(), "ShowCallPanel"));
    EXPECT_EQ(GameStarter::instance->callPanel->active_self(), c.after);
}

INSTANTIATE_TEST_SUITE_P(Table, ShowCallPanel,
    ::testing::Values(CallPanel { 0, false, true }, CallPanel { 1, false, false },
        CallPanel { 1, true, true }, CallPanel { 2, true, false }));

struct Walk {
    const char* name;
    int target; // 0, 1, 2
    float speed;
    int frames;
    float left; // metres from the target afterwards
};

class Walking : public Missions, public ::testing::WithParamInterface<Walk> { };

// Each frame covers clamp(real frame time x rate) of the way left, paused or not.
TEST_P(Walking, ApproachesByTheRateOnRealTime)
{
    const Walk& c = GetParam();
    play(1, "level_no", 1, "DrivingAcademy");
    world.set_time_scale(0.0f);
    engine::Object& goal = world.create_object("goal");
    goal.transform().set_position({ 10, 0, 0 });
    engine::Object& walker_object = character(0);
    walker_object.set_active(true);
    walker_object.transform().set_position({ 0, 0, 0 });
    passangerMovement& m = walker(0);
    m.movementSpeed = c.speed;
    m.walk_target(c.target) = goal;
    frames(c.frames);
    EXPECT_NEAR(
        glm::distance(walker_object.transform().position(), goal.transform().position()), c.left, 1e-3f);
    EXPECT_NEAR(walker_object.transform().euler_angles().y, 90.0f, 0.5f) << "it faces the target";
}

INSTANTIATE_TEST_SUITE_P(Table, Walking,
    ::testing::Values(Walk { "one_frame", 0, 2.0f, 1, 10.0f * (1 - 2.0f / 60) },
        Walk { "half_a_second", 0, 2.0f, 30, 10.0f * std::pow(1 - 2.0f / 60, 30.0f) },
        Walk { "target1_at_0_55", 1, 2.0f, 30, 10.0f * std::pow(1 - 0.55f / 60, 30.0f) },
        Walk { "target2_at_0_45", 2, 2.0f, 30, 10.0f * std::pow(1 - 0.45f / 60, 30.0f) },
        Walk { "never_overshoots", 0, 600.0f, 1, 0.0f }),
    [](const auto& row) { return std::string(row.param.name); });

// ---- parking ----

// The medium academy's last level: two checkpoints, the gate, a bay camera
// and a fail zone along the kerb behind the row.
constexpr int kParkingLevel = 15;

class Parking : public Missions {
protected:
    void SetUp() override { play(4, "Parking_level", kParkingLevel, "MadiumDrivingAcademy"); }
};

// Where to put the bus for a trigger of the placed level: its centre at
// `local` in the frame of `o`, facing the way `o` faces.
struct Spot {
    engine::Vec3 at;
    float yaw;
};
Spot spot(engine::Object& o, engine::Vec3 local)
{
    return { o.transform().transform_point(local), o.transform().euler_angles().y };
}
// The bus with its front `inside` metres into the bay's trigger (the bus is
// 11 m long); the trigger fills only the bay's deep end.
Spot in_bay(engine::Object& bay, float inside = 0.3f)
{
    const auto& box = *bay.get_component<engine::physics::BoxCollider>();
    const float near = box.center.z - box.size.z / 2;
    return spot(bay, { 0, 1.75f, near + inside - 5.5f });
}

TEST_F(Parking, CheckpointsAdvanceTheDirectionListToTheBay)
{
    EXPECT_TRUE(shown(L("Checkpoint0")));
    EXPECT_FALSE(shown(L("Checkpoint1")));
    EXPECT_FALSE(shown(L("Bay")));
    const Spot first = spot(object(L("Checkpoint0")), { 2.5f, 1.75f, 0 }); // in the right lane
    put_bus(first.at, first.yaw);
    ASSERT_TRUE(until([&] { return level().counter == 1; }, 1));
    EXPECT_FALSE(shown(L("Checkpoint0")));
    EXPECT_TRUE(shown(L("Checkpoint1")));
    const Spot second = spot(object(L("Checkpoint1")), { 2.5f, 1.75f, 0 });
    put_bus(second.at, second.yaw);
    ASSERT_TRUE(until([&] { return level().counter == 2; }, 1));
    EXPECT_TRUE(shown(L("Bay")));
    // Past the end of the list nothing more is shown.
    call(level(), "EndPointDirection");
    EXPECT_EQ(level().counter, 3);
    EXPECT_THAT(world.script_errors(), IsEmpty());
}

TEST_F(Parking, TheBayWinsThreeRealSecondsAfterEntryAlsoWhilePaused)
{
    object(L("Bay")).set_active(true);
    // A metre short, its rear still out of the bay, the bus is not parked yet.
    const Spot short_of = in_bay(object(L("Bay")), -1.0f);
    put_bus(short_of.at, short_of.yaw);
    frames(5);
    EXPECT_FALSE(held());
    const Spot parked = in_bay(object(L("Bay")));
    put_bus(parked.at, parked.yaw);
    ASSERT_TRUE(until([&] { return held(); }, 1));
    EXPECT_TRUE(shown(L("Bay/BayCamera")));
    EXPECT_FALSE(shown(L("Bay/Arrow")));
    EXPECT_FALSE(object("ControlsCanvas").active_self());
    world.set_time_scale(0.0f);
    seconds(2.8);
    EXPECT_FALSE(won());
    seconds(0.3);
    EXPECT_TRUE(won());
    EXPECT_EQ(wins(), 1);
    EXPECT_TRUE(object("ControlsCanvas").active_self());
    EXPECT_FALSE(object("Canvas/LevelLabel").active_self());
    EXPECT_THAT(world.script_errors(), IsEmpty());
}

TEST_F(Parking, AFailZoneFailsAtOnce)
{
    // Across the kerb behind the row, clear of the bay.
    const Spot kerb = spot(object(L("KerbC-S")), { 5, 1.75f, 0 });
    put_bus(kerb.at, kerb.yaw + 90);
    ASSERT_TRUE(until([&] { return held(); }, 0.1));
    EXPECT_EQ(logged("the level is lost: ingamegui.fail_game"), 1);
    EXPECT_TRUE(shown("Panels/fail_panel"));
    EXPECT_FALSE(bus().active_self()) << "the failed level takes the vehicle off";
    EXPECT_EQ(wins(), 0);
}

TEST_F(Parking, EachEntryIntoAStopAddsTwentySecondsAndHidesTheControls)
{
    auto* stop = app->content().load_template("templates/academy/parking_stop.json").value();
    world.instantiate(*stop, { 2, 0, 30 }, engine::quat_from_euler({ 0, 180, 0 }));
    for (int entry = 1; entry <= 2; ++entry) {
        controls().set_active(true);
        bus().get_component<engine::physics::RigidBody>()->set_kinematic(false);
        const float before = countdown();
        put_bus({ 2, 1.75f, 34 }, 180);
        ASSERT_TRUE(until([&] { return held(); }, 1)) << "entry " << entry;
        EXPECT_NEAR(countdown(), before + 20.0f, 0.1f) << "entry " << entry;
        EXPECT_FALSE(controls().active_self());
        put_bus({ 2, 1.75f, 45 }, 180); // out again
        frames(3);
    }
    EXPECT_THAT(world.script_errors(), IsEmpty());
}

TEST_F(Parking, TheGateOpensAndStaysOpenAndTheCameraZoneFollowsTheFrontPart)
{
    auto& left = component<engine::anim::Animator>(L("Gate/LeftLeaf"));
    auto& right = component<engine::anim::Animator>(L("Gate/RightLeaf"));
    // The "cube" part (4.2 m ahead of the bus's centre) inside the gate's trigger.
    const Spot gate = spot(object(L("Gate")), { 0, 1.75f, -7 - 4.2f });
    const Spot away = spot(object(L("StartPosition")), {});
    put_bus(gate.at, gate.yaw);
    ASSERT_TRUE(until([&] { return left.get_bool("OpenDoor"); }, 1));
    EXPECT_TRUE(right.get_bool("OpenDoor"));
    put_bus(away.at, away.yaw);
    frames(3);
    EXPECT_TRUE(left.get_bool("OpenDoor")) << "nothing closes the gate";
    EXPECT_FALSE(shown(L("BayView/ZoneCamera")));
    // The front part in the zone, the bus short of the bay.
    const Spot zone = spot(object(L("BayView")), { 0, 1.75f, -8 });
    put_bus(zone.at, zone.yaw);
    ASSERT_TRUE(until([&] { return shown(L("BayView/ZoneCamera")); }, 1));
    // Any collider leaving switches it off, the bus's other parts included.
    put_bus(away.at, away.yaw);
    ASSERT_TRUE(until([&] { return !shown(L("BayView/ZoneCamera")); }, 1));
}

TEST_F(Parking, AHoldTriggerPausesThePathFollowerWhileTheVehicleIsInside)
{
    engine::Object& walker_root = world.create_object("Crossing");
    engine::Object& a = world.create_object("A");
    engine::Object& b = world.create_object("B");
    a.transform().set_position({ -20, 0, 30 });
    b.transform().set_position({ -20, 0, 60 });
    auto& follower = walker_root.add_component<engine::physics::WaypointFollower>();
    follower.waypoints = { a, b };
    follower.speed = 0.0f;
    auto& body = walker_root.add_component<engine::physics::RigidBody>();
    body.set_kinematic(true);
    body.set_use_gravity(false);
    engine::Object& sensor = world.create_object("Ahead", &walker_root);
    sensor.add_component<engine::physics::BoxCollider>().isTrigger = true;
    sensor.add_component<game::stop_me>();
    walker_root.set_active(false);
    walker_root.set_active(true);
    frames(2);

    put_bus({ -20, 1.75f, 30 }, 0);
    ASSERT_TRUE(until([&] { return follower.is_paused(); }, 1));
    put_bus({ 40, 1.75f, 30 }, 0);
    ASSERT_TRUE(until([&] { return !follower.is_paused(); }, 1));
    EXPECT_TRUE(body.use_gravity());
    EXPECT_THAT(world.script_errors(), IsEmpty());
}

// ---- bad input ----

TEST_F(Missions, AMissingPointIsLoggedAndSkipped)
{
    play(1, "level_no", 1, "DrivingAcademy");
    level().picksanddroppoints[1] = nullptr; // the drop point is gone
    arrive_at(L("Pickup"));
    ASSERT_TRUE(until([&] { return held(); }, 1));
    EXPECT_EQ(logged("picksanddroppoints[1] is missing"), 1);
    EXPECT_EQ(level().counter, 2) << "the level goes on: here to its completion";
    seconds(3.6);
    EXPECT_TRUE(won());
}

TEST_F(Missions, ALevelWithoutAPanelControllerLogsTheWinAndGoesOn)
{
    play(4, "Parking_level", kParkingLevel, "MadiumDrivingAcademy");
    world.destroy(game::ingamegui::instance->object());
    frames(1);
    ASSERT_FALSE(game::ingamegui::instance);
    object(L("Bay")).set_active(true);
    const Spot parked = in_bay(object(L("Bay")));
    put_bus(parked.at, parked.yaw);
    ASSERT_TRUE(until([&] { return held(); }, 1));
    seconds(3.1);
    ASSERT_FALSE(world.script_errors().empty());
    EXPECT_THAT(world.script_errors().back(), HasSubstr("ingamegui.instance"));
    EXPECT_TRUE(object("ControlsCanvas").active_self()) << "the rest of the win still runs";
}

// validate names a level without an objective, a missing point, a table
// shorter than Levels and a vehicle without its music by file, line and field.
TEST(MissionContent, FaultsAreNamedByFileLineAndField)
{
    app::register_all_classes();
    engine::log::set_stderr_level(spdlog::level::off);
    const std::map<std::string, std::string> files = {
        { "build.json", R"({"scenes": [{"index": 0, "name": "s", "file": "scenes/s.json"}]})" },
        { "templates/no_objective.json", R"({"object": {"name": "L", "components": [
  {"type": "LevelHandle", "start_position": "L"}]}})" },
        { "templates/missing_point.json", R"({"object": {"name": "M", "components": [
  {"type": "LevelHandle", "start_position": "M", "PointDirection": ["M/End"],
   "picksanddroppoints": ["M/End", null]}],
  "children": [{"name": "End", "components": [{"type": "passangercontroller", "finish": true}]}]}})" },
        { "scenes/s.json", R"({"objects": [{"name": "G", "components": [
  {"type": "GameStarter", "Levels": [null, null, null], "Players": [null, "G"], "PlayerBGMusic": [null],
   "LevelTime": [0, 60], "LevelReward": [0, 0, 0]}]}]})" },
    };
    EXPECT_THAT(game_test::validate_files("missions_content", files),
        ::testing::UnorderedElementsAre(
            HasSubstr("templates/no_objective.json:2: L: LevelHandle.picksanddroppoints: the level has no "
                      "objective"),
            HasSubstr(
                "templates/missing_point.json:3: M: LevelHandle.picksanddroppoints: point 1 is missing"),
            HasSubstr("scenes/s.json:3: G: GameStarter.LevelTime: has 2 entries where Levels has 3"),
            HasSubstr("scenes/s.json:2: G: GameStarter.PlayerBGMusic: has 1 entries where Players has 2")));
}

} // namespace

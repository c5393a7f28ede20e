// The world actors in the academy towns of content/: traffic lights, traffic
// cars and their stop lines, pedestrians, police cars, the direction arrow,
// and the smaller actors (spinning parts, gates, short-lived effects, colour
// surfaces) on real scene objects with the real physics and triggers.
#include <glm/geometric.hpp>

#include "../support/game_world.h"
#include "gameplay/Animationtriger.h"
#include "gameplay/ArrowLookUp.h"
#include "gameplay/destroy_auto.h"
#include "gameplay/moving_car.h"
#include "gameplay/police_siran.h"
#include "gameplay/rotating.h"
#include "gameplay/trafic_light.h"
#include "gameplay/triggercolor.h"
#include "gameplay/walkingDie.h"
#include "platform/anim/animator.h"
#include "platform/content/scene_loader.h"
#include "platform/physics/components.h"
#include "platform/render/components.h"

namespace {

using game::GameManager1;
using game::GameStarter;
using game::moving_car;
using game::trafic_light;

class Actors : public game_test::GameWorld {
protected:
    // Level 1 of the easy town, started.
    void play_easy()
    {
        EXPECT_TRUE(store->set_int("mode", 1));
        EXPECT_TRUE(store->set_int("level_no", 1));
        load("DrivingAcademy");
        frames(1);
        ASSERT_TRUE(call(*GameStarter::instance, "callPanelShow"));
        frames(1);
        log_from = engine::log::last_seq();
    }

    template <class T> std::vector<T*> all()
    {
        std::vector<T*> out;
        for (engine::Component* c : world.find_all(engine::registry().get<T>()))
            out.push_back(static_cast<T*>(c));
        return out;
    }
    std::vector<moving_car*> cars() { return all<moving_car>(); }
    std::vector<engine::Vec3> car_positions()
    {
        std::vector<engine::Vec3> out;
        for (auto* c : cars())
            out.push_back(c->object().transform().position());
        return out;
    }
    static float moved(const std::vector<engine::Vec3>& a, const std::vector<engine::Vec3>& b)
    {
        float most = 0;
        for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
            most = std::max(most, glm::distance(a[i], b[i]));
        return most;
    }
    // Every light of the scene at one point of the cycle, so the flag they
    // write is that point's.
    void set_lights(float t)
    {
        for (auto* l : all<trafic_light>())
            l->lighting_time = t;
    }

    engine::Object& bus() { return *world.find_with_tag("Player"); }
    void put(engine::Object& o, engine::Vec3 at) { o.transform().set_position(at); }
    int logged(std::string_view text)
    {
        int n = 0;
        for (const auto& l : engine::log::lines_since(log_from))
            n += l.text.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
    int voices()
    {
        int n = 0;
        for (const auto& c : one_shots())
            n += c == "voice_female" || c == "voice_male" ? 1 : 0;
        return n;
    }

    std::uint64_t log_from = 0;
};

// The lamps and the shared flag at each edge of the timetable, the time
// standing still so the clock sits exactly on the edge.
TEST_F(Actors, LightTimetableAtEachEdge)
{
    play_easy();
    trafic_light& light = *all<trafic_light>().front();
    world.set_time_scale(0.0f);
    struct Case {
        float t;
        const char* lit; // "green", "yellow" or "red"
        bool red_flag;
    };
    for (const Case c :
        { Case { 1.0f, "green", false }, Case { 5.0f, "green", false }, Case { 5.01f, "yellow", false },
            Case { 7.0f, "yellow", false }, Case { 7.01f, "red", true }, Case { 13.0f, "red", true },
            Case { 13.01f, "yellow", false }, Case { 15.0f, "yellow", false } }) {
        set_lights(c.t);
        GameManager1::is_light_red = !c.red_flag;
        frames(1);
        const std::string lit = light.green_light->active_self() ? "green"
            : light.yellow_light->active_self()                  ? "yellow"
            : light.red_light->active_self()                     ? "red"
                                                                 : "none";
        EXPECT_EQ(lit, c.lit) << "t = " << c.t;
        EXPECT_EQ(int(light.green_light->active_self()) + light.yellow_light->active_self()
                + light.red_light->active_self(),
            1)
            << "t = " << c.t;
        EXPECT_EQ(GameManager1::is_light_red, c.red_flag) << "t = " << c.t;
    }
    // Past 15: green with the clock back at 1, the flag left as it was.
    set_lights(15.01f);
    GameManager1::is_light_red = true;
    frames(1);
    EXPECT_TRUE(light.green_light->active_self());
    EXPECT_FLOAT_EQ(light.lighting_time, 1.0f);
    EXPECT_TRUE(GameManager1::is_light_red);
}

// One whole cycle on game time: green 4 s, yellow 2, red 6, yellow 2; the
// clock stands while the game is paused.
TEST_F(Actors, LightCyclesOnGameTime)
{
    play_easy();
    trafic_light& light = *all<trafic_light>().front();
    set_lights(1.0f);
    std::vector<std::pair<std::string, int>> phases; // colour, frames
    for (int f = 0; f < 15 * 60; ++f) {
        frames(1);
        const std::string lit = light.green_light->active_self() ? "g"
            : light.red_light->active_self()                     ? "r"
                                                                 : "y";
        if (phases.empty() || phases.back().first != lit)
            phases.push_back({ lit, 0 });
        ++phases.back().second;
    }
    ASSERT_GE(phases.size(), 5u);
    const std::vector<std::pair<std::string, double>> want { { "g", 4 }, { "y", 2 }, { "r", 6 }, { "y", 2 } };
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(phases[i].first, want[i].first) << i;
        EXPECT_NEAR(phases[i].second / 60.0, want[i].second, 0.05) << i;
    }
    world.set_time_scale(0.0f);
    const float clock = light.lighting_time;
    frames(30);
    EXPECT_FLOAT_EQ(light.lighting_time, clock);
}

// At the first level after launch the traffic moves, at 6 to 13 m/s, and
// each car faces the way it drives.
TEST_F(Actors, TrafficMovesFromTheFirstLevel)
{
    play_easy();
    ASSERT_GE(cars().size(), 40u);
    EXPECT_TRUE(moving_car::stop_moving);
    set_lights(1.0f); // green for the next 4 s: nothing halts
    moving_car& car = *cars().front();
    for (int step = 0; step < 20; ++step) {
        const engine::Vec3 before = car.object().transform().position();
        frames(1);
        const float d = glm::distance(before, car.object().transform().position());
        // a 1/60 s frame holds zero or one 0.02 s physics step (shorter
        // where it lands on a waypoint)
        EXPECT_LE(d, 13 * 0.02f + 1e-3f);
    }
    const auto a = car_positions();
    seconds(1.0);
    EXPECT_GT(moved(a, car_positions()), 5.0f);
}

// A car reaching a waypoint takes its heading at once and drives on to the
// next set entry; an empty entry is rested on for one step.
TEST_F(Actors, CarTurnsAtWaypointsAndSkipsEmptyEntries)
{
    play_easy();
    moving_car& car = *cars().front();
    engine::Object& a = object("City/Traffic/Waypoints/Loop0/W7");
    engine::Object& b = object("City/Traffic/Waypoints/Loop1/W7");
    b.transform().set_euler_angles({ 0, 33, 0 });
    car.drons_moves_point = { engine::Ref<engine::Object>(&a), {}, engine::Ref<engine::Object>(&b) };
    car.count = 0;
    car.temp = &a;
    put(car.object(), a.transform().position() + engine::Vec3(0.1f, 0, 0));
    const auto next_step = [&] { // the mover draws a new speed every step
        car.speed = -1;
        while (car.speed < 0)
            frames(1);
    };
    next_step(); // at least 6 m/s: there within one step
    EXPECT_EQ(car.count, 1);
    EXPECT_EQ(car.temp.get(), &a); // the empty entry leaves temp as it was
    EXPECT_NEAR(car.object().transform().euler_angles().y, a.transform().euler_angles().y, 0.01f);
    next_step(); // rests on a for this step
    EXPECT_EQ(glm::distance(car.object().transform().position(), a.transform().position()), 0.0f);
    EXPECT_EQ(car.count, 2);
    EXPECT_EQ(car.temp.get(), &b);
    // on to b, then round to a again
    ASSERT_TRUE([&] {
        for (int f = 0; f < 60 * 60 && car.count != 0; ++f)
            frames(1);
        return car.count == 0;
    }());
    EXPECT_NEAR(car.object().transform().euler_angles().y, 33.0f, 0.01f);
}

// A car meeting a stop line while a light is red halts every car; the same
// stop line lets them all go once the light is no longer red.
TEST_F(Actors, RedLightHaltsEveryCarAndGreenLetsThemGo)
{
    play_easy();
    moving_car& car = *cars().front();
    engine::Object& line = object("City/Traffic/StopLines/Stop_J_0_0_0");
    set_lights(8.0f); // red for 5 s
    frames(1);
    ASSERT_TRUE(GameManager1::is_light_red);
    // the stop line put just ahead of the car
    put(line,
        car.object().transform().position() + car.object().transform().forward() * 2.5f
            + engine::Vec3(0, 1, 0));
    line.transform().set_rotation(car.object().transform().rotation());
    frames(30);
    EXPECT_FALSE(moving_car::stop_moving);
    const auto halted = car_positions();
    frames(60);
    EXPECT_EQ(moved(halted, car_positions()), 0.0f) << "every car stands";
    set_lights(1.0f); // green
    frames(3);
    EXPECT_TRUE(moving_car::stop_moving);
    seconds(0.5);
    EXPECT_GT(moved(halted, car_positions()), 2.0f);
}

// The player touching a car: it explodes once 0.7 s later, however often it
// was touched, stays away 10 s, and comes back where it was once the bus is
// clear of the spot.
TEST_F(Actors, HitCarExplodesOnceAndComesBackWhenClear)
{
    play_easy();
    set_lights(8.0f); // red: no stop line sets the traffic going
    frames(1);
    moving_car::stop_moving = false; // all stand, so the car stays at the bus
    moving_car& car = *cars().front();
    const engine::Vec3 spot = bus().transform().position() + bus().transform().forward() * 8.0f;
    put(car.object(), { spot.x, 0.04f, spot.z });
    car.object().transform().set_rotation(bus().transform().rotation());
    frames(2);
    // the bus touches it twice
    const engine::Vec3 home = bus().transform().position();
    for (int touch = 0; touch < 2; ++touch) {
        put(bus(),
            car.object().transform().position() - car.object().transform().forward() * 4.0f
                + engine::Vec3(0, 1.75f, 0));
        frames(4);
        put(bus(), home);
        frames(4);
    }
    EXPECT_TRUE(moving_car::stop_moving) << "the touch ended: all traffic moves";
    // but the hit car stands until it explodes
    const engine::Vec3 hit_at = car.object().transform().position();
    seconds(0.1);
    EXPECT_TRUE(car.object().active_self()) << "not yet";
    EXPECT_EQ(car.object().transform().position(), hit_at);
    seconds(0.6);
    EXPECT_FALSE(car.object().active_self());
    EXPECT_TRUE(world.find("Explosion"));
    EXPECT_EQ(logged("traffic car destroyed"), 1);
    const engine::Vec3 gone_at = car.object().transform().position();
    seconds(1.0);
    EXPECT_EQ(logged("traffic car destroyed"), 1) << "explodes once";
    seconds(3.0);
    EXPECT_FALSE(world.find("Explosion")) << "the effect removes itself";
    // 10 s on, the bus still stands on the spot (held, so passing traffic
    // cannot shove it): the car waits
    bus().get_component<engine::physics::RigidBody>()->set_kinematic(true);
    put(bus(), gone_at + engine::Vec3(0, 1.75f, 2));
    seconds(6.5);
    EXPECT_FALSE(car.object().active_self());
    set_lights(8.0f);
    frames(1);
    moving_car::stop_moving = false; // so it is found where it came back
    put(bus(), gone_at + engine::Vec3(40, 1.75f, 0));
    seconds(1.2);
    EXPECT_TRUE(car.object().active_self());
    EXPECT_LT(glm::distance(car.object().transform().position(), gone_at), 0.5f);
}

// A pedestrian hit by the bus falls with its voice, is gone 2 s later and
// back on its feet 5 s after that; hit again while falling it cries again.
TEST_F(Actors, PedestrianFallsAndComesBack)
{
    play_easy();
    engine::Object& walker = object("City/Traffic/Pedestrians/Walker0");
    auto& die = *walker.get_component<game::walkingDie>();
    ASSERT_TRUE(die.die_animator);
    one_shots();
    put(bus(), walker.transform().position() + engine::Vec3(0, 1.75f, 0));
    frames(3);
    EXPECT_TRUE(die.die_animator->get_bool("Die"));
    EXPECT_EQ(voices(), 1);
    put(bus(), walker.transform().position() + engine::Vec3(60, 1.75f, 0));
    seconds(0.5);
    put(bus(), walker.transform().position() + engine::Vec3(0, 1.75f, 0));
    frames(3);
    EXPECT_EQ(voices(), 1) << "a second touch cries again";
    put(bus(), walker.transform().position() + engine::Vec3(60, 1.75f, 0));
    seconds(1.6);
    EXPECT_FALSE(walker.active_self());
    seconds(5.0);
    EXPECT_TRUE(walker.active_self());
    EXPECT_FALSE(die.die_animator->get_bool("Die"));
}

// The light bar: blue first, then red, every 0.4 s; the siren sounds only
// while the level's sound is on.
TEST_F(Actors, PoliceLightsAlternateAndSirenFollowsSound)
{
    play_easy();
    auto sirens = all<game::police_siran>();
    ASSERT_FALSE(sirens.empty());
    game::police_siran& s = *sirens.front();
    auto& source = *s.object().get_component<engine::audio::AudioSource>();
    ASSERT_TRUE(GameManager1::is_sound_playing);
    std::vector<char> seen;
    for (int f = 0; f < 120; ++f) {
        frames(1);
        const char lit = s.blue->active_self() && !s.red->active_self() ? 'b'
            : s.red->active_self() && !s.blue->active_self()            ? 'r'
                                                                        : '?';
        if (seen.empty() || seen.back() != lit)
            seen.push_back(lit);
    }
    // two seconds: the phase it was in, then five alternations
    ASSERT_GE(seen.size(), 5u);
    for (std::size_t i = 1; i < seen.size(); ++i)
        EXPECT_NE(seen[i], seen[i - 1]);
    EXPECT_EQ(source.volume, 0.7f);
    GameManager1::is_sound_playing = false;
    frames(2);
    EXPECT_EQ(source.volume, 0.0f);
}

// The arrow over the bus turns about the vertical toward the active
// "direction" object, and keeps its heading when there is none.
TEST_F(Actors, ArrowPointsAtTheObjective)
{
    play_easy();
    engine::Object& arrow = *bus().find_child("DirectionArrow");
    engine::Object* goal = world.find_with_tag("direction");
    ASSERT_TRUE(goal);
    frames(1);
    engine::Vec3 to = goal->transform().position() - arrow.transform().position();
    to.y = 0;
    EXPECT_GT(glm::dot(glm::normalize(to), arrow.transform().forward()), 0.9999f);
    EXPECT_NEAR(arrow.transform().forward().y, 0.0f, 1e-5f);
    const engine::Quat before = arrow.transform().rotation();
    goal->set_active(false);
    ASSERT_FALSE(world.find_with_tag("direction"));
    frames(2);
    EXPECT_GT(std::abs(glm::dot(before, arrow.transform().rotation())), 0.99999f);
}

// A spinning part: a fixed turn each frame (also paused), none while a light
// is red; with is_tyre_off it stops after wait_time and gets its angles back
// on deactivation.
TEST_F(Actors, SpinningPartStopsOnRedAndAfterItsTime)
{
    play_easy();
    set_lights(1.0f);
    engine::Object& sign = object("City/Traffic/Waypoints/Loop0/W0");
    auto& spin = sign.add_component<game::rotating>();
    spin.yAngle = 2.0f;
    frames(1);
    const float y0 = sign.transform().euler_angles().y;
    world.set_time_scale(0.0f);
    frames(10);
    EXPECT_NEAR(std::fmod(sign.transform().euler_angles().y - y0 + 360.0f, 360.0f), 20.0f, 0.05f);
    world.set_time_scale(1.0f);
    set_lights(8.0f);
    frames(1);
    const float y1 = sign.transform().euler_angles().y;
    frames(10);
    EXPECT_NEAR(sign.transform().euler_angles().y, y1, 1e-4f) << "stands on red";

    set_lights(1.0f);
    sign.set_active(false);
    spin.is_tyre_off = true;
    spin.wait_time = 0.5f;
    sign.set_active(true);
    EXPECT_EQ(spin.y, 2.0f);
    seconds(0.6);
    EXPECT_EQ(spin.yAngle, 0.0f);
    sign.set_active(false);
    EXPECT_EQ(spin.yAngle, 2.0f);
}

// The smaller actors from their templates: a gate opens once however often
// the bus arrives; a short-lived object hides after its time; a surface
// turns red when the bus enters it.
TEST_F(Actors, GateEffectAndColourSurface)
{
    play_easy();
    auto gate_template = app->content().load_template("templates/academy/gate.json");
    ASSERT_TRUE(gate_template) << gate_template.error().message;
    const engine::Vec3 far = bus().transform().position() + engine::Vec3(300, 0, 300);
    engine::Object& gate = world.instantiate(**gate_template, far, engine::Quat(1, 0, 0, 0));
    auto& boom = *gate.find_child("Boom")->get_component<engine::anim::Animator>();
    EXPECT_FALSE(boom.enabled());
    frames(1);
    put(bus(), far + engine::Vec3(0, 1.75f, -8));
    frames(3);
    EXPECT_TRUE(boom.enabled());
    EXPECT_EQ(boom.state(), "gate_animation_levl6");
    EXPECT_EQ(logged("gate opens"), 1);
    put(bus(), far + engine::Vec3(0, 1.75f, -60));
    frames(3);
    put(bus(), far + engine::Vec3(0, 1.75f, -8));
    frames(3);
    EXPECT_EQ(logged("gate opens"), 1) << "opens once";

    // a colour surface in the same trigger
    engine::Object& pad = *gate.find_child("Post");
    auto& red = gate.add_component<game::triggercolor>();
    red.material = pad.get_component<engine::render::MeshRenderer>();
    put(bus(), far + engine::Vec3(0, 1.75f, -60));
    frames(3);
    put(bus(), far + engine::Vec3(0, 1.75f, -8));
    frames(3);
    EXPECT_EQ(pad.get_component<engine::render::MeshRenderer>()->color, (engine::Color { 1, 0, 0, 1 }));

    auto& hide = pad.add_component<game::destroy_auto>();
    hide.auto_disbale = true;
    hide.time = 0.5f;
    frames(2);
    EXPECT_TRUE(pad.active_self());
    seconds(0.6);
    EXPECT_FALSE(pad.active_self());
}

} // namespace

namespace {

// The parking ground's boom barrier at yard A: the bus turning in from the
// avenue at a brisk 8 m/s opens it once, and the boom is up (clear of the
// bus's roof) before the bus's front reaches it.
TEST_F(Actors, YardGateIsUpBeforeTheBusReachesIt)
{
    EXPECT_TRUE(store->set_int("mode", 4));
    EXPECT_TRUE(store->set_int("Parking_level", 1));
    load("MadiumDrivingAcademy");
    frames(1);
    ASSERT_TRUE(call(*GameStarter::instance, "callPanelShow"));
    frames(1);
    log_from = engine::log::last_seq();
    engine::Object& boom = object("City/Props/YardA_Gate/Boom");
    const auto& animator = *boom.get_component<engine::anim::Animator>();
    EXPECT_FALSE(animator.enabled()) << "closed until the bus comes";

    // West along the yard road's lane from the avenue's middle, front first
    // (the bus's origin is between its axles, about 5.5 m behind its front).
    engine::Object& b = bus();
    const float speed = 8.0f, boom_x = -8.0f, front = 5.5f;
    float x = 6.0f;
    float lowest_when_passing = 90.0f;
    while (x > -30.0f) {
        b.transform().set_position({ x, 1.75f, -57.5f });
        b.transform().set_rotation(engine::quat_from_euler({ 0, 270, 0 }));
        frames(1);
        if (x - front < boom_x + 1.0f && x - front > boom_x - 3.0f)
            lowest_when_passing = std::min(lowest_when_passing, boom.transform().euler_angles().z);
        x -= speed * static_cast<float>(kFrame);
    }
    EXPECT_EQ(animator.state(), "gate_animation_levl6");
    EXPECT_GT(lowest_when_passing, 30.0f) << "the boom's end over the lane is above the roof";
    // Back out and in again: it has opened once and stays up.
    put(b, { 10.0f, 1.75f, -57.5f });
    frames(3);
    put(b, { -3.0f, 1.75f, -57.5f });
    frames(3);
    EXPECT_EQ(logged("gate opens"), 1);
    EXPECT_NEAR(boom.transform().euler_angles().z, 80.0f, 0.5f);
}

} // namespace

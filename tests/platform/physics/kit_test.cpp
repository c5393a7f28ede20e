// tests/platform/physics/kit_test.cpp
// The vehicle kit in scenes loaded from content: the player's car, the
// computer driver and the kit input.
#include <cmath>
#include <cstring>
#include <functional>

#include <gmock/gmock.h>

#include "scene_fixture.h"

namespace physics_scene_test {
namespace {

using ::testing::HasSubstr;

class Drive : public SceneTest {
protected:
    Drive()
    {
        load("drive");
        frames(50); // settle on the wheels
    }

    void drive(float throttle, float brake, float steer, int steps)
    {
        world.input().drive_override = DriveAxes { throttle, brake, steer, false };
        frames(steps);
    }

    Object& car_object() { return object("Car"); }
    CarController& car() { return *car_object().get_component<CarController>(); }
    MobileInput& input() { return *object("Canvas").get_component<MobileInput>(); }
};

TEST_F(Drive, AcceleratesTurnsAndStops)
{
    const Vec3 start = car_object().transform().position();
    drive(1, 0, 0, 250); // 5 s full throttle
    EXPECT_GT(car().speed_kmh(), 40.0f);
    EXPECT_GT(car_object().transform().position().z - start.z, 25.0f); // +z is forward
    EXPECT_NEAR(car_object().transform().position().x, start.x, 1.0f);
    EXPECT_GT(car().engine_pitch(), car().minEnginePitch);
    EXPECT_LE(car().engine_pitch(), car().maxEnginePitch);

    // Steering right turns the heading towards +x and stays upright.
    drive(0.3f, 0, 1, 100);
    const Vec3 fwd = car_object().transform().forward();
    EXPECT_GT(fwd.x, 0.3f);
    EXPECT_GT(car_object().transform().up().y, 0.9f);

    drive(0, 1, 0, 200); // 4 s full brake
    EXPECT_LT(std::abs(car().speed_kmh()), 1.0f);

    // The wheel objects sit under the chassis, at the wheels' centres.
    const Vec3 body = car_object().transform().position();
    for (const char* w : { "Car/FL", "Car/FR", "Car/RL", "Car/RR" }) {
        const Vec3 p = object(w).transform().position();
        EXPECT_LT(p.y, body.y) << w;
        EXPECT_LT(glm::distance(p, body), 3.0f) << w;
    }
    const Vec3 right = car_object().transform().right();
    EXPECT_LT(glm::dot(object("Car/FL").transform().position() - body, right), -0.5f);
    EXPECT_GT(glm::dot(object("Car/FR").transform().position() - body, right), 0.5f);
}

TEST_F(Drive, InputOffCoastsAndAutomationWinsOverKeys)
{
    car().set_input_enabled(false);
    drive(1, 0, 0, 100);
    EXPECT_LT(std::abs(car().speed_kmh()), 1.0f);
    car().set_input_enabled(true);
    world.input().keys_down.insert("down"); // the override wins over the keyboard
    drive(1, 0, 0, 100);
    EXPECT_GT(car().speed_kmh(), 10.0f);
}

TEST_F(Drive, KeyboardDrivesWithoutOverride)
{
    world.input().keys_down.insert("w");
    frames(100);
    EXPECT_GT(car().speed_kmh(), 10.0f);
}

TEST_F(Drive, BeamsAndModesSwitchTheirObjects)
{
    EXPECT_TRUE(object("Car/Low").active_self()); // lowBeam set in content
    EXPECT_FALSE(object("Car/High").active_self());
    ASSERT_TRUE(world.call(car(), "toggleHighBeam"));
    EXPECT_TRUE(object("Car/High").active_self());

    EXPECT_TRUE(input().controls_shown());
    EXPECT_TRUE(object("Canvas/Controls/Buttons").active_self());
    EXPECT_FALSE(object("Canvas/Controls/Wheel").active_self());
    ASSERT_TRUE(world.call(input(), "set_mode", Arg(1)));
    EXPECT_FALSE(object("Canvas/Controls/Buttons").active_self());
    EXPECT_TRUE(object("Canvas/Controls/Wheel").active_self());
    object("Canvas/Controls").set_active(false);
    EXPECT_FALSE(input().controls_shown());

    EXPECT_FALSE(world.call(input(), "set_mode", Arg(3)));
    EXPECT_THAT(world.script_errors().back(), HasSubstr("input mode 3 is not 0"));
    EXPECT_EQ(input().mode(), 1);
}

TEST_F(Drive, TouchButtonsDriveTheCar)
{
    world.input().drive_override.reset();
    input().set_touch_button("throttle", true);
    frames(100);
    EXPECT_GT(car().speed_kmh(), 10.0f);
    EXPECT_THROW(input().set_touch_button("horn", true), ScriptError);
}

// ---- the kit input, source by source ---------------------------------------------

struct InputCase {
    const char* name;
    int mode;
    std::function<void(InputState&, TouchControls&)> set;
    DriveAxes expect;
    friend void PrintTo(const InputCase& c, std::ostream* os) { *os << c.name; }
};

class KitInput : public ::testing::TestWithParam<InputCase> { };

TEST_P(KitInput, CombinesEverySource)
{
    const InputCase& c = GetParam();
    InputState in;
    TouchControls touch;
    c.set(in, touch);
    const DriveAxes got = combine_drive(in, touch, c.mode, 0.5f);
    EXPECT_FLOAT_EQ(got.throttle, c.expect.throttle);
    EXPECT_FLOAT_EQ(got.brake, c.expect.brake);
    EXPECT_FLOAT_EQ(got.steer, c.expect.steer);
    EXPECT_EQ(got.handbrake, c.expect.handbrake);
}

INSTANTIATE_TEST_SUITE_P(Table, KitInput,
    ::testing::Values(InputCase { "nothing", 0, [](InputState&, TouchControls&) {}, { 0, 0, 0, false } },
        InputCase { "arrows_in_tilt_mode", 2,
            [](InputState& in, TouchControls&) {
                in.keys_down = { "up", "left" };
            },
            { 1, 0, -1, false } },
        InputCase { "wasd_and_space_in_wheel_mode", 1,
            [](InputState& in, TouchControls&) {
                in.keys_down = { "s", "d", "space" };
            },
            { -1, 0, 1, true } },
        InputCase { "touch_buttons_steer_in_mode_0", 0,
            [](InputState&, TouchControls& touch) {
                touch.right = true;
                touch.brake = true;
                touch.wheel = -1; // not this mode's
            },
            { -1, 0, 1, false } },
        InputCase { "wheel_steers_in_mode_1", 1,
            [](InputState&, TouchControls& touch) {
                touch.left = true; // not this mode's
                touch.wheel = 0.25f;
                touch.throttle = true;
            },
            { 1, 0, 0.25f, false } },
        InputCase { "tilt_steers_in_mode_2", 2,
            [](InputState& in, TouchControls& touch) {
                in.acceleration = { -0.25f, 0, 0 }; // half of full lock, to the left
                touch.wheel = 1; // not this mode's
            },
            { 0, 0, -0.5f, false } },
        InputCase { "gamepad_in_every_mode", 2,
            [](InputState& in, TouchControls&) {
                in.gamepad = { 0.5f, 0.8f, -0.3f, true };
            },
            { 0.5f, 0.8f, -0.3f, true } },
        InputCase { "keys_and_touch_steer_clamp_together", 0,
            [](InputState& in, TouchControls& touch) {
                in.keys_down = { "right" };
                touch.right = true;
            },
            { 0, 0, 1, false } },
        InputCase { "automation_wins_over_everything", 0,
            [](InputState& in, TouchControls& touch) {
                in.keys_down = { "up", "left", "space" };
                in.gamepad = { 1, 0, 1, false };
                touch.throttle = true;
                in.drive_override = DriveAxes { -0.5f, 0.2f, 0.7f, false };
            },
            { -0.5f, 0.2f, 0.7f, false } }),
    [](const auto& row) { return std::string(row.param.name); });

// ---- the computer driver ------------------------------------------------------

TEST_F(SceneTest, ComputerDriverFinishesALoopAndObeysANewLimit)
{
    load("loop");
    auto& ai = *object("Rival").get_component<AiCarController>();
    int steps = 0;
    float top = 0.0f;
    for (; steps < 50 * 45 && ai.laps() < 1; ++steps) {
        frames();
        top = std::max(top, ai.speed_kmh());
    }
    EXPECT_EQ(ai.laps(), 1) << "after " << steps / 50 << " s";
    EXPECT_LT(top, 48.0f);

    // The limit changes while it drives, through the registered field.
    ASSERT_TRUE(world.call(ai, "setMaxSpeed", Arg(15.0f)));
    frames(500);
    EXPECT_LT(ai.speed_kmh(), 18.0f);
    EXPECT_GT(ai.speed_kmh(), 5.0f);

    ai.stop_driving(); // coasts, then rolls to a stop
    frames(1000);
    EXPECT_LT(std::abs(ai.speed_kmh()), 3.0f);
}

// ---- determinism -------------------------------------------------------------

// The same content, seed and frame time give bit-identical positions.
std::uint64_t drive_and_hash()
{
    register_classes();
    log::set_stderr_level(spdlog::level::off);
    auto lib = content::ContentLibrary::open(DA_TEST_DATA_DIR);
    if (!lib)
        throw std::runtime_error(lib.error().message);
    World world(WorldOptions { 0.02f, 7 });
    PhysicsSystem system(world);
    world.set_build_table(lib->build_table(), lib->scene_source());
    if (auto r = world.load_scene_now("drive"); !r)
        throw std::runtime_error(r.error().message);
    std::uint64_t h = 1469598103934665603ull;
    const auto mix = [&](float f) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &f, sizeof bits);
        h = (h ^ bits) * 1099511628211ull;
    };
    for (int i = 0; i < 300; ++i) {
        world.input().drive_override = DriveAxes { 1.0f, 0.0f, i > 150 ? 0.5f : 0.0f, false };
        world.frame(1.0 / 60.0);
    }
    for (const char* path : { "Car", "Car/FL", "Car/RR" }) {
        const Transform& t = world.find(path)->transform();
        for (int k = 0; k < 3; ++k)
            mix(t.position()[k]);
        mix(t.rotation().w);
    }
    return h;
}

TEST(Determinism, SameSeedAndFrameTimeGiveTheSamePositions)
{
    EXPECT_EQ(drive_and_hash(), drive_and_hash());
}

} // namespace
} // namespace physics_scene_test

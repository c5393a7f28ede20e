// tests/platform/physics/ai_driver_test.cpp
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/physics/ai_driver.h"
#include "platform/physics/physics_world.h"

namespace engine::physics {
namespace {

// Tests the waypoint driver at two levels. Some tests call it once with a hand-placed pose and
// speed and inspect the steer, throttle and brake it returns. The loop test closes the circle
// through a physics world: pose and speed are read, turned into input, and the world is stepped,
// until a lap is counted. Yaw 0 faces +z, and driver and world advance by the same time step.
constexpr float dt = 0.02f;

Pose facing(glm::vec3 at, float yaw)
{
    return { at, glm::angleAxis(yaw, glm::vec3(0, 1, 0)) };
}

struct SteerCase {
    const char* name;
    glm::vec3 waypoint; // the car sits at the origin facing +z
    float speed_kmh;
    int steer_sign;
    bool brakes;
    friend void PrintTo(const SteerCase& c, std::ostream* os) { *os << c.name; }
};

class AiSteering : public ::testing::TestWithParam<SteerCase> { };

TEST_P(AiSteering, SteersTowardsTheTargetAndHoldsSpeed)
{
    const SteerCase& c = GetParam();
    // The second waypoint lies 100 m beyond the first along +z, so the target under test is not
    // the end of the path.
    AiDriver ai({ c.waypoint, c.waypoint + glm::vec3(0, 0, 100) }, 50.0f, false);
    const VehicleInput in = ai.update(facing({}, 0), c.speed_kmh, dt);
    // Reduces the steer to -1, 0 or 1 with a dead band of 0.05: 0.03 gives 0 - 0 = 0, while -0.4
    // gives 0 - 1 = -1.
    EXPECT_EQ((in.steer > 0.05f) - (in.steer < -0.05f), c.steer_sign);
    EXPECT_EQ(in.brake > 0.0f, c.brakes);
    EXPECT_EQ(in.throttle > 0.0f, !c.brakes);
}

INSTANTIATE_TEST_SUITE_P(Table, AiSteering,
    ::testing::Values(SteerCase { "ahead", { 0, 0, 50 }, 0, 0, false },
        SteerCase { "right_is_positive", { 20, 0, 20 }, 0, 1, false },
        SteerCase { "left_is_negative", { -20, 0, 20 }, 0, -1, false },
        SteerCase { "behind_turns_and_slows", { 5, 0, -30 }, 45, 1, true },
        SteerCase { "over_max_speed_brakes", { 0, 0, 50 }, 70, 0, true }),
    [](const auto& row) { return std::string(row.param.name); });

TEST(AiDriver, SlowsForASharpCornerNotForAStraight)
{
    const auto throttle_near = [](glm::vec3 after) {
        AiDriver ai({ { 0, 0, 0 }, { 0, 0, 15 }, after }, 60.0f, false);
        // Makes the middle waypoint the target, so the car at z = 3 is 12 m short of it. What
        // follows then decides the bend: none towards (0, 0, 60), 90 degrees towards (40, 0, 15).
        ai.set_index(1);
        return ai.update(facing({ 0, 0, 3 }, 0), 45.0f, dt);
    };
    const VehicleInput straight = throttle_near({ 0, 0, 60 });
    const VehicleInput corner = throttle_near({ 40, 0, 15 });
    EXPECT_GT(straight.throttle, 0.5f);
    EXPECT_GT(corner.brake, 0.3f);
}

TEST(AiDriver, OffOrFinishedGivesNoThrottle)
{
    AiDriver ai({ { 0, 0, 10 } }, 30.0f, false);
    ai.set_enabled(false);
    const VehicleInput off = ai.update(facing({}, 0), 20, dt);
    EXPECT_EQ(off.throttle, 0.0f);
    EXPECT_EQ(off.brake, 0.0f);
    ai.set_enabled(true);
    // One metre short of the last waypoint counts as arrived, and this same update must already
    // return full brake.
    const VehicleInput done = ai.update(facing({ 0, 0, 9 }, 0), 20, dt);
    EXPECT_TRUE(ai.is_finished());
    EXPECT_EQ(done.throttle, 0.0f);
    EXPECT_EQ(done.brake, 1.0f);
}

// Distance from p to the rectangle's outline on the ground.
float off_outline(glm::vec3 p, float half_x, float half_z)
{
    const float dx = std::abs(p.x) - half_x;
    const float dz = std::abs(p.z) - half_z;
    // Outside, just the positive overshoots count: 3 m past one side gives 3, and 3 m and 4 m past
    // a corner give 5. Inside, both values are negative and the nearer side decides.
    if (dx > 0 || dz > 0)
        return std::sqrt(std::max(dx, 0.0f) * std::max(dx, 0.0f) + std::max(dz, 0.0f) * std::max(dz, 0.0f));
    return std::min(-dx, -dz);
}

struct LoopCase {
    const char* name;
    VehicleDesc (*preset)();
    float half_x, half_z, max_kmh, corridor, time_limit;
    friend void PrintTo(const LoopCase& c, std::ostream* os) { *os << c.name; }
};

class AiLoop : public ::testing::TestWithParam<LoopCase> { };

TEST_P(AiLoop, CompletesARectangleInsideTheCorridor)
{
    const LoopCase& c = GetParam();
    PhysicsWorld w;
    (void)w.add_collider({ BoxShape { { 200, 0.5f, 200 } }, false, {}, { { 0, -0.5f, 0 }, {} }, 0 });
    const VehicleId car = *w.add_vehicle(c.preset());
    // Corners clockwise seen from above, starting at the middle of the left
    // side heading +z.
    const float x = c.half_x, z = c.half_z;
    AiDriver ai({ { -x, 0, z }, { x, 0, z }, { x, 0, -z }, { -x, 0, -z } }, c.max_kmh, true);
    (void)w.reset(car, facing({ -x, 2.5f, 0 }, 0));
    float worst = 0.0f, top = 0.0f;
    int steps = 0;
    const int limit = static_cast<int>(c.time_limit / dt);
    // Stops as soon as the lap is counted, so steps also gives the lap time. A limit of 40 s
    // allows about 2000 steps.
    for (; steps < limit && ai.laps() < 1; ++steps) {
        const Pose p = *w.chassis_transform(car);
        (void)w.set_input(car, ai.update(p, w.speed_kmh(car), dt));
        w.step(dt);
        worst = std::max(worst, off_outline(p.position, x, z));
        top = std::max(top, w.speed_kmh(car));
    }
    EXPECT_EQ(ai.laps(), 1) << "after " << static_cast<float>(steps) * dt << " s";
    EXPECT_LT(worst, c.corridor);
    EXPECT_LT(top, c.max_kmh + 3.0f);
    // The lower bound keeps a crawling driver from passing: at 45 km/h the top speed must fall
    // between 36 and 48.
    EXPECT_GT(top, c.max_kmh * 0.8f);

    // The speed limit may change while driving.
    ai.set_max_speed_kmh(15.0f);
    for (int i = 0; i < 500; ++i) {
        (void)w.set_input(car, ai.update(*w.chassis_transform(car), w.speed_kmh(car), dt));
        w.step(dt);
    }
    EXPECT_LT(w.speed_kmh(car), 18.0f);
}

INSTANTIATE_TEST_SUITE_P(Table, AiLoop,
    ::testing::Values(LoopCase { "car", car_preset, 40, 25, 45, 4.0f, 40.0f },
        LoopCase { "bus", bus_preset, 50, 35, 35, 6.0f, 60.0f }),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace engine::physics

// tests/platform/physics/vehicle_test.cpp
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/physics/physics_world.h"

namespace engine::physics {
namespace {

// Drives the preset vehicles through a physics world and checks how they accelerate, turn, stop,
// reverse, coast and reset. Every test builds a Drive, which owns the world and settles the
// vehicle on flat ground, then feeds it input through run or cruise and reads back pose and speed.
// Time advances only inside run, in fixed steps of dt; cruise calls run once per step, so min_up
// and the callback miss none. dt and steps_per_second must change together: 50 * 0.02 s is one
// second.
constexpr float dt = 0.02f;
constexpr int steps_per_second = 50;

struct Preset {
    const char* name;
    std::function<VehicleDesc()> make;
    float kmh_after_8s_min; // full throttle from rest
    float stop_from_50_max; // m under full brake
    float radius_min, radius_max; // m, full lock at cruising speed
    float cruise_kmh;
    friend void PrintTo(const Preset& p, std::ostream* os) { *os << p.name; }
};

// A vehicle on a large flat ground box (top at y = 0), settled on its wheels.
class Drive {
public:
    explicit Drive(const VehicleDesc& desc)
    {
        (void)w.add_collider({ BoxShape { { 3000, 0.5f, 3000 } }, false, {}, { { 0, -0.5f, 0 }, {} }, 0 });
        car = *w.add_vehicle(desc);
        (void)w.reset(car, { { 0, 2.5f, 0 }, {} });
        // Two seconds without input, 100 steps, let the drop from 2.5 m die out. Members are
        // initialised before this body runs, so min_up already holds 1 and records the landing
        // too.
        run(2.0f, {});
    }

    Pose pose() const { return *w.chassis_transform(car); }
    // Signed: ReversesFromRest relies on a negative value when the vehicle moves backwards.
    float speed() const { return w.speed_kmh(car); }
    // Cosine of the tilt from vertical: 1 is upright, 0 on its side, and 0.85 about 32 degrees.
    float up() const { return (pose().rotation * glm::vec3(0, 1, 0)).y; }

    // Steps with one input; `each` sees every step.
    void run(
        float seconds, VehicleInput in, const std::function<void()>& each = [] {})
    {
        (void)w.set_input(car, in);
        // Truncates, so less than one step's time runs nothing. cruise passes dt itself and
        // depends on 0.02f * 50 rounding to 1.0f, which gives one step.
        const int n = static_cast<int>(seconds * steps_per_second);
        for (int i = 0; i < n; ++i) {
            w.step(dt);
            min_up = std::min(min_up, up());
            each();
        }
    }

    // Holds a speed with throttle and brake, steering as given.
    void cruise(
        float seconds, float kmh, float steer, const std::function<void()>& each = [] {})
    {
        const int n = static_cast<int>(seconds * steps_per_second);
        for (int i = 0; i < n; ++i) {
            const float gap = kmh - speed();
            // Full throttle from 5 km/h below the target, fading to none at it; half brake only
            // when more than 3 above. For a target of 50, a speed of 48 gives throttle 0.4, 52
            // coasts and 54 brakes.
            run(dt, { std::clamp(gap / 5.0f, 0.0f, 1.0f), gap < -3.0f ? 0.5f : 0.0f, steer, false }, each);
        }
    }

    PhysicsWorld w;
    VehicleId car;
    float min_up = 1.0f;
};

class Vehicles : public ::testing::TestWithParam<Preset> { };

TEST_P(Vehicles, AcceleratesStraightUpToTopSpeed)
{
    const Preset& p = GetParam();
    const VehicleDesc desc = p.make();
    Drive d(desc);
    EXPECT_NEAR(d.speed(), 0.0f, 0.1f);
    d.run(8.0f, { 1, 0, 0, false });
    EXPECT_GT(d.speed(), p.kmh_after_8s_min);
    EXPECT_GT(d.w.engine_rpm_fraction(d.car), 0.15f);
    EXPECT_LE(d.w.engine_rpm_fraction(d.car), 1.0f);
    d.run(40.0f, { 1, 0, 0, false });
    EXPECT_LT(d.speed(), desc.top_speed_kmh + 1.0f);
    EXPECT_GT(d.speed(), desc.top_speed_kmh * 0.8f);
    // Forward is +z, and it went straight.
    EXPECT_GT(d.pose().position.z, 100.0f);
    // The allowed sideways drift grows with the distance: 10 m after 1000 m.
    EXPECT_LT(std::abs(d.pose().position.x), 0.01f * d.pose().position.z);
    EXPECT_GT(d.min_up, 0.98f);
}

TEST_P(Vehicles, TurnsRightAtSpeedWithoutTipping)
{
    const Preset& p = GetParam();
    Drive d(p.make());
    d.cruise(6.0f, p.cruise_kmh, 0.0f);
    float min_x = 1e9f, max_x = -1e9f;
    int step = 0;
    d.cruise(20.0f, p.cruise_kmh, 1.0f, [&] {
        // The callback runs once per step, so sampling starts at step 150, after 3 s of full lock.
        if (++step < 3 * steps_per_second)
            return; // entering the circle
        min_x = std::min(min_x, d.pose().position.x);
        max_x = std::max(max_x, d.pose().position.x);
    });
    EXPECT_GT(d.min_up, 0.85f);
    EXPECT_GT(max_x, 1.0f); // positive steer turns towards +x
    // Half the spread of x equals the radius once the path has reached both sides of the circle,
    // wherever its centre lies.
    const float radius = (max_x - min_x) / 2.0f;
    EXPECT_GT(radius, p.radius_min);
    EXPECT_LT(radius, p.radius_max);
    EXPECT_GT(d.speed(), p.cruise_kmh * 0.7f);
}

TEST_P(Vehicles, StopsUnderFullBrakeAndRestsStill)
{
    const Preset& p = GetParam();
    Drive d(p.make());
    d.cruise(20.0f, 50.0f, 0.0f);
    // Fatal, because the stopping distance below means nothing from another entry speed.
    ASSERT_NEAR(d.speed(), 50.0f, 3.0f);
    const glm::vec3 from = d.pose().position;
    // The 8 s outlast the stop: 28 m from 50 km/h (13.9 m/s) takes about 4 s of even braking.
    // Creeping under a held brake would add to the distance.
    d.run(8.0f, { 0, 1, 0, false });
    EXPECT_LT(glm::length(d.pose().position - from), p.stop_from_50_max);
    EXPECT_NEAR(d.speed(), 0.0f, 0.2f);
    EXPECT_GT(d.min_up, 0.95f);

    // Let go of everything: the parked vehicle neither creeps nor jitters.
    d.run(1.0f, {});
    const Pose rest = d.pose();
    d.run(3.0f, {});
    EXPECT_LT(glm::length(d.pose().position - rest.position), 0.005f);
    // q and -q are the same rotation, hence the absolute value. 0.99999 allows a turn of about
    // half a degree.
    EXPECT_GT(std::abs(glm::dot(d.pose().rotation, rest.rotation)), 0.99999f);
}

TEST_P(Vehicles, ReversesFromRest)
{
    Drive d(GetParam().make());
    d.run(4.0f, { -1, 0, 0, false });
    EXPECT_LT(d.speed(), -5.0f);
    EXPECT_LT(d.pose().position.z, -3.0f);
}

INSTANTIATE_TEST_SUITE_P(Presets, Vehicles,
    ::testing::Values(Preset { "bus", bus_preset, 30.0f, 28.0f, 9.0f, 30.0f, 25.0f },
        Preset { "car", car_preset, 70.0f, 20.0f, 4.0f, 16.0f, 35.0f }),
    [](const auto& row) { return std::string(row.param.name); });

TEST(Vehicle, BusIsHeavierAndSlowerThanCar)
{
    const VehicleDesc bus = bus_preset(), car = car_preset();
    EXPECT_NEAR(bus.mass, 10000.0f, 1500.0f);
    EXPECT_NEAR(car.mass, 1200.0f, 200.0f);
    Drive b(bus), c(car);
    b.run(5.0f, { 1, 0, 0, false });
    c.run(5.0f, { 1, 0, 0, false });
    EXPECT_LT(b.speed(), c.speed() * 0.75f);
}

TEST(Vehicle, InputOffCoasts)
{
    Drive d(car_preset());
    d.cruise(6.0f, 40.0f, 0.0f);
    const float before = d.speed();
    ASSERT_TRUE(d.w.set_input_enabled(d.car, false));
    // run passes this input to the world as usual; it has no effect while input is disabled.
    d.run(2.0f, { 1, 0, 1, false }); // ignored
    EXPECT_LT(d.speed(), before - 0.5f); // no engine
    EXPECT_GT(d.speed(), before - 10.0f); // and no brakes
    EXPECT_LT(std::abs(d.pose().position.x), 0.5f); // no steering
    ASSERT_TRUE(d.w.set_input_enabled(d.car, true));
    d.run(2.0f, { 0, 1, 0, false });
    EXPECT_LT(d.speed(), 10.0f);
}

TEST(Vehicle, EntersAndLeavesATriggerVolume)
{
    VehicleDesc desc = car_preset();
    desc.user_data = 42;
    Drive d(desc);
    // The gate spans z from 19 to 21, ahead of the vehicle settled near the origin.
    const ColliderId gate
        = *d.w.add_collider({ BoxShape { { 5, 3, 1 } }, true, {}, { { 0, 2, 20 }, {} }, 7 });
    (void)d.w.take_events();
    int enters = 0, stays = 0, exits = 0;
    // Events are drained after each step, so every one is counted once, in the step that raised
    // it.
    d.cruise(8.0f, 30.0f, 0.0f, [&] {
        for (const ContactEvent& e : d.w.take_events()) {
            // Either side of the pair may be the gate, so the checks below pick the vehicle's
            // fields from the other side.
            if (e.a != gate && e.b != gate)
                continue;
            EXPECT_EQ(e.a == gate ? e.user_b : e.user_a, 42u);
            EXPECT_EQ(e.a == gate ? e.body_b : e.body_a, d.w.vehicle_body(d.car));
            enters += e.kind == ContactEvent::Kind::TriggerEnter;
            stays += e.kind == ContactEvent::Kind::TriggerStay;
            exits += e.kind == ContactEvent::Kind::TriggerExit;
        }
    });
    ASSERT_GT(d.pose().position.z, 30.0f);
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(exits, 1);
    EXPECT_GT(stays, 10); // about 6 m of car and gate at 8 m/s
}

TEST(Vehicle, WheelsSitUnderTheChassisAndSteer)
{
    Drive d(car_preset());
    const Pose chassis = d.pose();
    for (std::size_t i = 0; i < 4; ++i) {
        const Pose wheel = *d.w.wheel_transform(d.car, i);
        EXPECT_NEAR(wheel.position.y, 0.34f, 0.03f); // radius above the ground
        EXPECT_LT(wheel.position.y, chassis.position.y);
    }
    EXPECT_FALSE(d.w.wheel_transform(d.car, 4));
    d.run(1.0f, { 0, 0, 1, false });
    // Rolling turns a wheel about its own axle and leaves that axis alone, so a z part here comes
    // from steering: 0.3 is about 17 degrees.
    const glm::vec3 axle = d.w.wheel_transform(d.car, 0)->rotation * glm::vec3(1, 0, 0);
    EXPECT_GT(std::abs(axle.z), 0.3f); // the front wheel turned
    const glm::vec3 rear = d.w.wheel_transform(d.car, 2)->rotation * glm::vec3(1, 0, 0);
    EXPECT_LT(std::abs(rear.z), 0.01f);
}

TEST(Vehicle, ResetPlacesAndStops)
{
    Drive d(car_preset());
    d.run(3.0f, { 1, 0, 0.5f, false });
    // A quarter turn about +y carries the forward axis +z onto +x.
    const glm::quat facing_x = glm::angleAxis(1.5707963f, glm::vec3(0, 1, 0));
    ASSERT_TRUE(d.w.reset(d.car, { { 10, 1, 10 }, facing_x }));
    // Read before any step, so reset itself must clear the speed.
    EXPECT_EQ(d.speed(), 0.0f);
    d.run(2.0f, {});
    EXPECT_NEAR(d.pose().position.x, 10.0f, 0.05f);
    EXPECT_NEAR(d.pose().position.z, 10.0f, 0.05f);
    d.run(2.0f, { 1, 0, 0, false });
    EXPECT_GT(d.pose().position.x, 12.0f); // drives along its new +z, world +x
}

} // namespace
} // namespace engine::physics

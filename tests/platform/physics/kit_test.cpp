// tests/platform/physics/kit_test.cpp
// The vehicle kit in scenes loaded from content: the player's car, the
// computer driver and the kit input.
#include <cmath>
#include <cstring>
#include <functional>

#include <gmock/gmock.h>

#include "platform/physics/chase_camera.h"
#include "scene_fixture.h"

namespace physics_scene_test {
namespace {

using ::testing::HasSubstr;

// Drives the kit's components inside a running world, in scenes loaded from content or assembled
// in code, and compares the objects' transforms with the physics underneath. Controls enter
// through the world's input state, the car's controller passes them to a physics vehicle, and
// after some frames the tests read speed, place and heading. Vehicle fitting, camera damping and
// input mixing are checked without a world. Timed expectations count 50 frames to the second,
// except where a test sets its own frame time.
class Drive : public SceneTest {
protected:
    Drive()
    {
        load("drive");
        frames(50); // settle on the wheels
    }

    // The override remains set after the call, so later plain frames go on with the last axes
    // until it is replaced or reset.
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
    // Strictly above the idle pitch, since the car is moving, but the top of the range may be
    // reached.
    EXPECT_GT(car().engine_pitch(), car().minEnginePitch);
    EXPECT_LE(car().engine_pitch(), car().maxEnginePitch);

    // Steering right turns the heading towards +x and stays upright.
    drive(0.3f, 0, 1, 100);
    const Vec3 fwd = car_object().transform().forward();
    // A sideways part of 0.3 means the heading has turned by more than 17 degrees; up.y above 0.9
    // below allows a lean of about 25.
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
    // The car has turned by now, so world x no longer separates left from right. Projecting the
    // wheel's offset on the car's own right axis does: negative for the left wheel, positive for
    // the right one.
    const Vec3 right = car_object().transform().right();
    EXPECT_LT(glm::dot(object("Car/FL").transform().position() - body, right), -0.5f);
    EXPECT_GT(glm::dot(object("Car/FR").transform().position() - body, right), 0.5f);
}

TEST_F(Drive, InputOffCoastsAndAutomationWinsOverKeys)
{
    car().set_input_enabled(false);
    // Full throttle is requested while input is off, so the car staying put shows that the
    // controller ignores even the override.
    drive(1, 0, 0, 100);
    EXPECT_LT(std::abs(car().speed_kmh()), 1.0f);
    car().set_input_enabled(true);
    world.input().keys_down.insert("down"); // the override wins over the keyboard
    drive(1, 0, 0, 100);
    EXPECT_GT(car().speed_kmh(), 10.0f);
}

TEST_F(Drive, KeyboardDrivesWithoutOverride)
{
    // Neither the fixture nor this test sets an override, so the key is what moves the car.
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
    // Modes are numbered 0 buttons, 1 tilt, 2 wheel, as the groups are listed.
    ASSERT_TRUE(world.call(input(), "set_mode", Arg(2)));
    // Wheel mode hides both other groups, and tilt mode below brings the pedals back without the
    // wheel.
    EXPECT_FALSE(object("Canvas/Controls/Buttons").active_self());
    EXPECT_FALSE(object("Canvas/Controls/Pedals").active_self());
    EXPECT_TRUE(object("Canvas/Controls/Wheel").active_self());
    ASSERT_TRUE(world.call(input(), "set_mode", Arg(1)));
    EXPECT_TRUE(object("Canvas/Controls/Pedals").active_self());
    EXPECT_FALSE(object("Canvas/Controls/Wheel").active_self());
    // Whether the controls are shown follows the object's own active state, so switching it off
    // from outside is noticed as well.
    object("Canvas/Controls").set_active(false);
    EXPECT_FALSE(input().controls_shown());

    // An error inside a call made by name does not reach the caller as an exception: the call
    // returns false, the message is kept with the world's script errors, and the mode stays at its
    // last valid value, 1.
    EXPECT_FALSE(world.call(input(), "set_mode", Arg(3)));
    EXPECT_THAT(world.script_errors().back(), HasSubstr("input mode 3 is not 0"));
    EXPECT_EQ(input().mode(), 1);
    for (const auto& [mode, name] : { std::pair { 0, "buttons" }, { 1, "tilt" }, { 2, "wheel" } }) {
        EXPECT_EQ(input_mode_name(mode), name);
        EXPECT_EQ(input_mode_from_name(name), mode);
    }
    // An unknown number gives an empty name rather than an error, unlike setting such a mode.
    EXPECT_EQ(input_mode_name(3), "");
}

TEST_F(Drive, TouchButtonsDriveTheCar)
{
    // An override beats touch input, so there must be none for the button to have an effect.
    world.input().drive_override.reset();
    // The button counts as held until it is set to false, so one call lasts for all the frames
    // that follow.
    input().set_touch_button("throttle", true);
    frames(100);
    EXPECT_GT(car().speed_kmh(), 10.0f);
    // Called directly from C++, not by name through the world, so the error arrives as an
    // exception.
    EXPECT_THROW(input().set_touch_button("horn", true), ScriptError);
}

// ---- holding the car through its RigidBody ----------------------------------------

// Holds whatever enters its trigger by the contact's rigid body, as a
// parking bay holds the player's vehicle.
class HoldOnEnter final : public Behaviour {
protected:
    void on_trigger_enter(const Contact& c) override
    {
        // The cast gives null both for a contact without a rigid body and for a component of
        // another type, and either is then ignored.
        if (auto* body = dynamic_cast<RigidBody*>(c.rigid_body.get()))
            body->set_kinematic(true);
    }
};

TEST_F(Drive, HoldingItsBodyStopsTheCarWhereItIsAndReleasingGoesOnFromThere)
{
    RigidBody& body = *car_object().get_component<RigidBody>();
    ASSERT_TRUE(body.is_chassis());
    EXPECT_EQ(car().rigid_body(), &body);
    drive(1, 0, 0.2f, 150); // 3 s, turning gently
    ASSERT_GT(car().speed_kmh(), 20.0f);

    body.set_kinematic(true);
    // Read before the next frame: the switch itself stops the car.
    EXPECT_EQ(body.velocity(), Vec3(0.0f));
    // A reference, so later reads through it give the current pose, while the position, heading
    // and wheel place below are copies taken at the moment of holding.
    const Transform& t = car_object().transform();
    const Vec3 at = t.position();
    const Vec3 facing = t.forward();
    const Vec3 wheel = object("Car/FL").transform().position();
    drive(1, 0, -1, 100); // the controls go on; the car stays
    // Exact equality, because a held car must not creep by even a rounding error while throttle
    // and steering stay applied.
    EXPECT_EQ(t.position(), at);
    EXPECT_EQ(t.forward(), facing);
    EXPECT_EQ(car().speed_kmh(), 0.0f);

    body.set_kinematic(false);
    drive(0, 0, 0, 50); // a second from rest, coasting
    EXPECT_LT(glm::distance(t.position(), at), 0.2f); // no jump
    // A suspension that started again unloaded would let the chassis sink here, so this checks
    // that the springs resume in the state they had.
    EXPECT_NEAR(t.position().y, at.y, 0.05f); // no drop
    EXPECT_GT(glm::dot(t.forward(), facing), 0.999f); // no spin
    EXPECT_LT(glm::distance(object("Car/FL").transform().position(), wheel), 0.2f);
    EXPECT_LT(glm::length(body.velocity()), 0.5f);
    // Shows that holding and releasing leaves the car drivable.
    drive(1, 0, 0, 100);
    EXPECT_GT(car().speed_kmh(), 10.0f);
}

TEST_F(Drive, ATriggerHoldsTheCarByTheContactsRigidBody)
{
    // The registry outlives a single test, so the class is added through a static initialiser that
    // runs once per process even if the test is repeated. The comma expression just supplies a
    // value to store.
    static const bool once = (registry().add<HoldOnEnter>("HoldOnEnter"), true);
    (void)once;
    Object& gate = make("Gate", { 0, 1, 30 });
    auto& box = gate.add_component<BoxCollider>();
    // One metre deep and centred at z = 30, so the near face is at 29.5. The car's nose gets there
    // before its centre does, which is why the centre may stop several metres short.
    box.size = { 10, 2, 1 };
    box.isTrigger = true;
    gate.add_component<HoldOnEnter>();
    // Needed after the gate is built: the scene was already running when the object was added, and
    // its components have to be started before they can react.
    start();
    drive(1, 0, 0, 300);
    // The throttle stayed on for the whole run, so it is the hold and not a lack of drive that
    // keeps the car there.
    EXPECT_TRUE(car_object().get_component<RigidBody>()->is_kinematic());
    const float z = car_object().transform().position().z;
    EXPECT_GT(z, 25.0f); // the nose touched the gate,
    EXPECT_LT(z, 31.0f); // and there it stays
}

// A road and a car made in code: a RigidBody and a CarController in either order.
class MadeCars : public SceneTest {
protected:
    // A 40 by 40 m road centred on the origin, so its edges lie 20 m out; the test that drives off
    // the end relies on this.
    MadeCars() { make("Road", { 0, 0, 0 }).add_component<MeshCollider>().size = { 40, 40 }; }
    // Leaves the object unstarted, so a test can still change its components before calling
    // start(). The rotation is set before the components are added.
    Object& car(std::string name, Vec3 at, bool body_first = true, Vec3 euler = Vec3(0.0f))
    {
        Object& o = make(std::move(name), at);
        o.transform().set_euler_angles(euler);
        if (body_first)
            o.add_component<RigidBody>();
        o.add_component<CarController>();
        if (!body_first)
            o.add_component<RigidBody>();
        return o;
    }
    static RigidBody& body(Object& o) { return *o.get_component<RigidBody>(); }
    static CarController& controller(Object& o) { return *o.get_component<CarController>(); }
    // Asks the physics world about the vehicle's body instead of the component, so it shows
    // whether the switch really reached the simulation.
    bool held(Object& o)
    {
        return system.physics().is_kinematic(system.physics().vehicle_body(controller(o).vehicle_id()));
    }
};

TEST_F(MadeCars, ARigidBodyStandsForTheChassisInEitherOrderAndKeepsItsHold)
{
    Object& a = car("A", { -5, 1, 0 }, true);
    Object& b = car("B", { 5, 1, 0 }, false);
    body(b).set_kinematic(true); // before it is active: applied when it is
    start();
    frames(50);
    // Both orders of adding the components must end the same way: the rigid body stands for the
    // vehicle's chassis, and the two name the same body id.
    for (Object* o : { &a, &b }) {
        EXPECT_TRUE(body(*o).is_chassis()) << o->name();
        EXPECT_EQ(controller(*o).rigid_body(), &body(*o)) << o->name();
        EXPECT_EQ(body(*o).body_id(), system.physics().vehicle_body(controller(*o).vehicle_id()));
    }
    EXPECT_FALSE(held(a));
    EXPECT_TRUE(held(b));
    EXPECT_NEAR(b.transform().position().y, 1.0f, 1e-4f); // held where it was made

    // Switching the object off and on must not lose the hold, although it was requested just once,
    // before the start.
    b.set_active(false);
    b.set_active(true);
    EXPECT_TRUE(held(b)); // the switch is the component's
    body(b).set_enabled(false); // the vehicle goes on without it
    // Disabling the component lifts its hold and the controller no longer names it, but the
    // vehicle remains and drops from y = 1 onto its wheels.
    EXPECT_FALSE(held(b));
    EXPECT_EQ(controller(b).rigid_body(), nullptr);
    frames(50);
    EXPECT_LT(b.transform().position().y, 0.9f); // settled on its wheels
}

// ---- righting and falling off the world ---------------------------------------

struct Tip {
    const char* name;
    float roll; // degrees
    // Seconds the car may lie tipped before it is set upright; the table shows that 0 turns
    // righting off.
    float right_after;
    bool held;
    bool righted;
    friend void PrintTo(const Tip& c, std::ostream* os) { *os << c.name; }
};

class Righting : public MadeCars, public ::testing::WithParamInterface<Tip> { };

TEST_P(Righting, ATippedCarIsSetUprightOnItsHeadingAfterItsTime)
{
    const Tip& c = GetParam();
    // Combines a heading of 30 degrees with the roll, so the test can tell righting on the car's
    // own heading from a reset to heading 0.
    Object& o = car("Car", { 0, 1.2f, 0 }, true, { 0, 30, c.roll });
    controller(o).rightAfter = c.right_after;
    body(o).set_kinematic(c.held);
    start();
    // 1.5 s is short of the 2 s wait, so nothing may have happened yet; the next 75 frames take it
    // past the limit.
    frames(75); // 1.5 s: lies there
    EXPECT_EQ(controller(o).rightings(), 0);
    frames(75); // 3 s
    EXPECT_EQ(controller(o).rightings(), c.righted ? 1 : 0);
    if (!c.righted)
        return;
    frames(100); // it settles and stays up
    // Still one: the righted car must not count as tipped again while it settles.
    EXPECT_EQ(controller(o).rightings(), 1);
    const Transform& t = o.transform();
    EXPECT_GT(t.up().y, 0.99f);
    // Heading measured from +z towards +x: a forward vector of (0.5, 0, 0.87) gives 30 degrees.
    EXPECT_NEAR(glm::degrees(std::atan2(t.forward().x, t.forward().z)), 30.0f, 5.0f); // as it lay
    EXPECT_NEAR(t.position().x, 0.0f, 1.0f);
    EXPECT_GT(t.position().y, 0.3f);
    // The car was made at 1.2 m, so a height below 1 shows that it came down onto the road.
    EXPECT_LT(t.position().y, 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Table, Righting,
    ::testing::Values(Tip { "upside_down", 180, 2, false, true }, Tip { "on_its_side", 90, 2, false, true },
        Tip { "standing", 0, 2, false, false }, Tip { "never_with_zero", 180, 0, false, false },
        Tip { "held", 180, 2, true, false }),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(MadeCars, ACarThatDrivesOffTheWorldIsPutBackWhereItLastStood)
{
    Object& o = car("Car", { 0, 1, 0 });
    start();
    world.input().drive_override = DriveAxes { 1, 0, 0, false };
    int steps = 0;
    // Gives the car at most 20 s, one frame at a time, and stops at the first counted fall so that
    // the checks below see the car just after it was put back.
    for (; steps < 1000 && controller(o).falls() == 0; ++steps)
        frames();
    // Changes to full brake before another frame runs; with the throttle still on, the car would
    // drive off the same edge again.
    world.input().drive_override = DriveAxes { 0, 1, 0, false };
    ASSERT_EQ(controller(o).falls(), 1) << "after " << steps / 50 << " s";
    const Transform& t = o.transform();
    EXPECT_GT(t.position().z, 12.0f); // near the edge it drove off (z = 20),
    EXPECT_LT(t.position().z, 20.0f); // on the road,
    // No frame has run since the car was put back, so its speed must have been cleared by that and
    // not by the brakes.
    EXPECT_LT(std::abs(controller(o).speed_kmh()), 0.5f); // stopped
    frames(100);
    EXPECT_EQ(controller(o).falls(), 1);
    EXPECT_GT(t.position().y, 0.3f);
    EXPECT_GT(t.up().y, 0.99f);
}

// ---- fitting a preset to another body ---------------------------------------------

TEST(VehicleShape, NoOverrideKeepsThePresetAndEachOverrideFitsItsPart)
{
    // Used without an object or a world: desc() works from the controller's fields alone. With the
    // overrides left at their defaults, the parts compared below must equal the preset's.
    CarController plain;
    plain.preset = VehiclePreset::Bus;
    const VehicleDesc bus = bus_preset();
    const VehicleDesc kept = plain.desc();
    EXPECT_EQ(kept.half_extents, bus.half_extents);
    EXPECT_EQ(kept.centre_of_mass, bus.centre_of_mass);
    ASSERT_EQ(kept.wheels.size(), bus.wheels.size());
    for (std::size_t i = 0; i < bus.wheels.size(); ++i) {
        EXPECT_EQ(kept.wheels[i].connection, bus.wheels[i].connection);
        EXPECT_EQ(kept.wheels[i].radius, bus.wheels[i].radius);
        EXPECT_EQ(kept.wheels[i].friction_slip, bus.wheels[i].friction_slip);
    }

    // A van on the bus preset: 3.4 m between the axles, 1.7 m across, 0.36 m
    // wheels, its chassis centre 1.3 m over the road.
    CarController van;
    van.preset = VehiclePreset::Bus;
    van.chassisSize = { 2.0f, 0.0f, 5.5f }; // the height stays the preset's
    van.wheelbase = 3.4f;
    van.track = 1.7f;
    van.wheelRadius = 0.36f;
    van.rideHeight = 1.3f;
    van.grip = 1.5f;
    const VehicleDesc d = van.desc();
    EXPECT_EQ(d.half_extents, Vec3(1.0f, bus.half_extents.y, 2.75f));
    // The centre of mass moves along the car in proportion to the new length, so it keeps its
    // relative place between nose and tail. Its height stays because the chassis height was not
    // overridden.
    EXPECT_FLOAT_EQ(d.centre_of_mass.z, bus.centre_of_mass.z * 2.75f / bus.half_extents.z);
    EXPECT_FLOAT_EQ(d.centre_of_mass.y, bus.centre_of_mass.y);
    for (const WheelDesc& w : d.wheels) {
        // Half the wheelbase either way, 3.4 / 2 = 1.7, with the steered wheels in front; the
        // track is split likewise into 0.85 on either side.
        EXPECT_FLOAT_EQ(w.connection.z, w.steered ? 1.7f : -1.7f);
        EXPECT_FLOAT_EQ(std::abs(w.connection.x), 0.85f);
        EXPECT_FLOAT_EQ(w.radius, 0.36f);
        EXPECT_FLOAT_EQ(w.friction_slip, 1.5f);
        // Settled under a quarter of the weight, the wheel's bottom is on the road.
        const float sag = 9.81f / (4.0f * w.suspension_stiffness);
        // Spring stiffness is per unit of chassis mass, so the mass cancels and the sag is g / (4
        // * stiffness): at a stiffness of 50 about 0.05 m. From the mounting height, the sagged
        // suspension length and the radius are subtracted, which must land 1.3 m below the chassis
        // centre.
        EXPECT_NEAR(w.connection.y - (w.suspension_rest_length - sag) - w.radius, -1.3f, 1e-5f);
    }
}

// ---- the chase camera's smoothing ------------------------------------------------

TEST(ChaseCameraDamping, LandsTheSameAtAnyFrameRateWithoutOvershoot)
{
    // Two followers start at the same distance with no speed and cover the same second, one in 60
    // steps and the other in 30. Blending by a fixed share per frame would leave them at different
    // places.
    float x60 = 1, v60 = 0, x30 = 1, v30 = 0;
    for (int i = 0; i < 60; ++i) {
        damp_to_zero(x60, v60, 1.0f / 60.0f, 0.35f);
        // Checked after every step, since an overshoot that swings back would not show in the
        // final value.
        EXPECT_GE(x60, 0.0f);
    }
    for (int i = 0; i < 30; ++i)
        damp_to_zero(x30, v30, 1.0f / 30.0f, 0.35f);
    EXPECT_NEAR(x60, x30, 1e-5f);
    EXPECT_LT(x60, 0.03f); // caught up after a second
    float x = 1, v = 0;
    damp_to_zero(x, v, 0.0f, 0.35f); // no time: stays
    EXPECT_EQ(x, 1.0f);
    damp_to_zero(x, v, 0.1f, 0.0f); // no smoothing: lands
    EXPECT_EQ(x, 0.0f);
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
    // The last argument is the tilt that means full lock: a sideways acceleration of -0.25 against
    // 0.5 gives a steer of -0.5.
    const DriveAxes got = combine_drive(in, touch, c.mode, 0.5f);
    EXPECT_FLOAT_EQ(got.throttle, c.expect.throttle);
    EXPECT_FLOAT_EQ(got.brake, c.expect.brake);
    EXPECT_FLOAT_EQ(got.steer, c.expect.steer);
    EXPECT_EQ(got.handbrake, c.expect.handbrake);
}

INSTANTIATE_TEST_SUITE_P(Table, KitInput,
    ::testing::Values(InputCase { "nothing", 0, [](InputState&, TouchControls&) {}, { 0, 0, 0, false } },
        InputCase { "arrows_in_tilt_mode", 1,
            [](InputState& in, TouchControls&) {
                in.keys_down = { "up", "left" };
            },
            { 1, 0, -1, false } },
        InputCase { "wasd_and_space_in_wheel_mode", 2,
            [](InputState& in, TouchControls&) {
                // Backing up is negative throttle, not brake, for the keyboard as for the touch
                // brake button in the next case. Space sets the handbrake.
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
        InputCase { "wheel_steers_in_mode_2", 2,
            [](InputState&, TouchControls& touch) {
                touch.left = true; // not this mode's
                // The wheel's value passes through as an analogue steer, while the left button,
                // which would give -1, is ignored in this mode.
                touch.wheel = 0.25f;
                touch.throttle = true;
            },
            { 1, 0, 0.25f, false } },
        InputCase { "tilt_steers_in_mode_1", 1,
            [](InputState& in, TouchControls& touch) {
                in.acceleration = { -0.25f, 0, 0 }; // half of full lock, to the left
                touch.wheel = 1; // not this mode's
            },
            { 0, 0, -0.5f, false } },
        InputCase { "gamepad_in_every_mode", 2,
            [](InputState& in, TouchControls&) {
                // The gamepad's axes arrive unchanged, the separate brake included, whatever the
                // mode.
                in.gamepad = { 0.5f, 0.8f, -0.3f, true };
            },
            { 0.5f, 0.8f, -0.3f, true } },
        InputCase { "keys_and_touch_steer_clamp_together", 0,
            [](InputState& in, TouchControls& touch) {
                // Key and button each ask for a steer of 1; their sum of 2 is limited to 1.
                in.keys_down = { "right" };
                touch.right = true;
            },
            { 0, 0, 1, false } },
        InputCase { "automation_wins_over_everything", 0,
            [](InputState& in, TouchControls& touch) {
                in.keys_down = { "up", "left", "space" };
                in.gamepad = { 1, 0, 1, false };
                touch.throttle = true;
                // Replaces the whole result instead of adding to it: the held space key does not
                // set the handbrake, and the opposing steers from keys and gamepad are dropped.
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
    // Allows 45 s at 50 frames per second and stops at the first lap, recording the highest speed
    // on the way.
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
    // The lower bound makes sure the driver slowed to the new limit and went on driving, instead
    // of stopping altogether.
    EXPECT_GT(ai.speed_kmh(), 5.0f);

    ai.stop_driving(); // coasts, then rolls to a stop
    // Gives the car 20 s to roll out, since stopping the driver lets it coast first.
    frames(1000);
    EXPECT_LT(std::abs(ai.speed_kmh()), 3.0f);
}

// ---- determinism -------------------------------------------------------------

// The same content, seed and frame time give bit-identical positions.
std::uint64_t drive_and_hash()
{
    // Runs on both calls of this function, so registering the same classes again has to be
    // harmless.
    register_classes();
    log::set_stderr_level(spdlog::level::off);
    auto lib = content::ContentLibrary::open(DA_TEST_DATA_DIR);
    if (!lib)
        throw std::runtime_error(lib.error().message);
    World world(WorldOptions { 0.02f, 7 });
    // Declared after the world it is attached to, so it is destroyed first and never outlives it.
    PhysicsSystem system(world);
    world.set_build_table(lib->build_table(), lib->scene_source());
    // The build table has to be set before this call, because the scene is made from it. A failure
    // becomes an exception, so the test reports the loader's message instead of hashing an
    // incomplete scene.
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
        // Frames of 1/60 s are not a multiple of the 0.02 the world is created with, so the run
        // also covers frame times that do not line up with it. The 300 frames make 5 s, with
        // steering added in the second half.
        world.frame(1.0 / 60.0);
    }
    // Hashes the final chassis pose and two wheels, so a difference in either the vehicle or the
    // placing of its wheel objects shows up.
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
    // Each call opens the content and builds a world of its own, so anything carried over from the
    // first run that affects the motion would make the hashes differ.
    EXPECT_EQ(drive_and_hash(), drive_and_hash());
}

} // namespace
} // namespace physics_scene_test

// The vehicle kit in the composed game: the academy's bus held and released
// through its RigidBody, as the missions hold it, and the chase camera that
// follows it.
#include <gmock/gmock.h>

#include "../support/game_world.h"
#include "platform/physics/chase_camera.h"
#include "platform/physics/physics_system.h"

namespace {

using engine::Object;
using engine::Vec3;
using engine::physics::ChaseCamera;
using engine::physics::RigidBody;

// Drives the academy's bus in the loaded town and checks how it behaves when held, how the chase
// camera trails it and which steering controls are shown. The constructor stores mode and level
// before loading the scene, then starts the level and lets the bus settle, so each test begins
// from that state. Tests feed axes in through drive(), which also advances time, and then read the
// transforms. camera_from_bus() makes the camera bounds independent of the bus's heading.
class AcademyBus : public game_test::GameWorld {
protected:
    AcademyBus()
    {
        EXPECT_TRUE(store->set_int("mode", 1));
        EXPECT_TRUE(store->set_int("level_no", 1));
        load("DrivingAcademy");
        frames(1);
        EXPECT_TRUE(call(*game::GameStarter::instance, "callPanelShow"));
        seconds(1); // on its wheels
    }

    // The player's vehicle, found as the missions find it.
    Object& bus()
    {
        // The lookup gives null when nothing carries the tag, and throwing fails the test with a
        // message instead of dereferencing it.
        Object* o = world.find_with_tag("Player");
        if (!o)
            throw std::runtime_error("no object tagged Player");
        return *o;
    }
    void drive(float throttle, float brake, float steer, double s)
    {
        // Nothing here clears the override, so the last axes stay set for any frames run after
        // this call.
        world.input().drive_override = engine::DriveAxes { throttle, brake, steer, false };
        seconds(s);
    }
    Vec3 camera_at() { return object("Main Camera").transform().position(); }
    // The camera from the bus, in the bus's flat frame: x right, y up, z ahead.
    Vec3 camera_from_bus()
    {
        const engine::Transform& t = bus().transform();
        const Vec3 ahead = glm::normalize(Vec3(t.forward().x, 0, t.forward().z));
        // Quarter turn of the heading about the vertical: ahead (0, 0, 1) gives right (1, 0, 0). A
        // camera 12 m behind the bus therefore has z = -12.
        const Vec3 right(ahead.z, 0, -ahead.x);
        const Vec3 d = camera_at() - t.position();
        return { glm::dot(d, right), d.y, glm::dot(d, ahead) };
    }
};

TEST_F(AcademyBus, HeldByItsRigidBodyMidDriveItStaysAndGoesOnFromThere)
{
    drive(1, 0, 0, 4);
    auto* body = bus().get_component<RigidBody>();
    ASSERT_NE(body, nullptr);
    // Without real forward speed here, the hold below would prove nothing about stopping
    // mid-drive.
    ASSERT_GT(glm::dot(body->velocity(), bus().transform().forward()), 3.0f);

    body->set_kinematic(true);
    const engine::Transform& t = bus().transform();
    // Both values are copies, while t is a reference that keeps reading the live transform.
    const Vec3 at = t.position();
    const Vec3 facing = t.forward();
    drive(1, 0, 1, 1); // the player keeps pressing
    EXPECT_EQ(t.position(), at);
    EXPECT_EQ(t.forward(), facing);
    EXPECT_EQ(body->velocity(), Vec3(0.0f));

    // A second without input shows that no speed from before the hold comes back: the bus may
    // settle by less than 0.3 m and turn by under about 2.6 degrees (cosine 0.999). Throttle must
    // then move it again.
    body->set_kinematic(false);
    drive(0, 0, 0, 1);
    EXPECT_LT(glm::distance(t.position(), at), 0.3f);
    EXPECT_NEAR(t.position().y, at.y, 0.05f);
    EXPECT_GT(glm::dot(t.forward(), facing), 0.999f);
    drive(1, 0, 0, 2);
    EXPECT_GT(glm::dot(body->velocity(), facing), 1.0f);
    EXPECT_THAT(world.script_errors(), ::testing::IsEmpty());
}

TEST_F(AcademyBus, TheCameraFollowsBehindAndAboveAndStandsStillWhilePaused)
{
    auto& chase = component<ChaseCamera>("Main Camera");
    EXPECT_EQ(chase.followed(), &bus());
    // Behind the bus z is negative, so behind_min = 10 accepts z between -20 and -10. The last
    // check lets the view direction miss the bus by about 18 degrees at most (cosine 0.95).
    const auto within_bounds = [&](float behind_min) {
        const Vec3 c = camera_from_bus();
        EXPECT_LT(c.z, -behind_min);
        EXPECT_GT(c.z, -20.0f);
        EXPECT_GT(c.y, 3.0f);
        EXPECT_LT(c.y, 9.0f);
        EXPECT_LT(std::abs(c.x), 6.0f);
        const Object& cam = object("Main Camera");
        const Vec3 to_bus = glm::normalize(bus().transform().position() - cam.transform().position());
        EXPECT_GT(glm::dot(cam.transform().forward(), to_bus), 0.95f);
    };
    drive(1, 0, 0, 5);
    within_bounds(10.0f);
    drive(0.6f, 0, 1, 2); // turning: it swings round, a little late
    within_bounds(6.0f);
    drive(0, 1, 0, 1);
    within_bounds(10.0f);

    world.set_time_scale(0.0f);
    const Vec3 still = camera_at();
    // Throttle and steering are held on purpose, so exact equality shows that input cannot move
    // the camera at time scale zero.
    drive(1, 0, 1, 0.5);
    EXPECT_EQ(camera_at(), still);
    world.set_time_scale(1.0f);
}

TEST_F(AcademyBus, AWallBetweenPullsTheCameraInFrontOfItAndClearedItEasesBack)
{
    drive(1, 0, 0, 2);
    // Braking to a stand first makes the distance measured below a steady baseline for the eased
    // return.
    drive(0, 1, 0, 2);
    const engine::Transform& t = bus().transform();
    const Vec3 ahead = glm::normalize(Vec3(t.forward().x, 0, t.forward().z));
    const float full = -camera_from_bus().z;

    Object& wall = world.create_object("Wall");
    // Eight metres behind and four up, with a height of 12, the wall spans from 2 m below the
    // bus's origin to 10 m above it, across the camera's line of sight.
    const Vec3 at = t.position() - ahead * 8.0f + Vec3(0, 4, 0);
    wall.transform().set_position(at);
    // Yaw that puts the wall's thin z axis along the heading: ahead (1, 0, 0) gives atan2(1, 0),
    // or 90 degrees.
    wall.transform().set_euler_angles({ 0, glm::degrees(std::atan2(ahead.x, ahead.z)), 0 });
    wall.add_component<engine::physics::BoxCollider>().size = { 20, 12, 0.5f };
    frames(1);
    EXPECT_GT(glm::dot(camera_at() - at, ahead), 0.0f); // on the bus's side of the wall
    EXPECT_LT(-camera_from_bus().z, 8.0f);

    wall.set_active(false);
    frames(2);
    // Two frames after clearing, the camera must still be over 1 m short of its full distance,
    // which rules out a snap back.
    EXPECT_LT(-camera_from_bus().z, full - 1.0f); // not at once,
    seconds(2);
    EXPECT_NEAR(-camera_from_bus().z, full, 0.2f); // but soon
}

TEST_F(AcademyBus, EachKitModeShowsItsOwnSteeringControls)
{
    auto* kit = world.find_first<engine::physics::MobileInput>();
    ASSERT_NE(kit, nullptr);
    struct Shown {
        int mode;
        bool buttons, wheel;
    };
    // The order matters: mode 1 has to hide the wheel that mode 2 showed, and mode 0 then has to
    // bring up the buttons.
    for (const Shown& c : { Shown { 2, false, true }, Shown { 1, false, false }, Shown { 0, true, false } }) {
        kit->set_mode(c.mode);
        EXPECT_EQ(object("ControlsCanvas/Buttons").active_self(), c.buttons) << c.mode;
        EXPECT_EQ(object("ControlsCanvas/Wheel").active_self(), c.wheel) << c.mode;
        EXPECT_TRUE(object("ControlsCanvas/Accelerate").active_self()) << c.mode;
    }
}

} // namespace

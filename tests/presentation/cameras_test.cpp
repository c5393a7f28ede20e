// The camera and view controllers in the composed game, driven by finger
// drags through automation's `drag` as a player's fingers would drive them:
// the test scene "camera_test" holds one of each; the academy scenes hold
// the camera switch and the steering wheel.
#include <cmath>

#include <gmock/gmock.h>

#include "../support/game_world.h"
#include "platform/physics/kit.h"
#include "platform/physics/physics_system.h"
#include "platform/render/render_system.h"
#include "platform/ui/steering_wheel.h"
#include "presentation/CamMovement.h"
#include "presentation/CameraChange.h"
#include "presentation/CameraRotating.h"
#include "presentation/FixedTouchField.h"
#include "presentation/OrbitMovement.h"
#include "presentation/Rotate_CharacterByTouch.h"

namespace {

using engine::Vec2;
using engine::Vec3;
using engine::content::Node;
using game::CamMovement;
using game::FixedTouchField;
using game::OrbitMovement;

// The signed form of an euler angle of [0, 360).
float signed_deg(float a)
{
    return a > 180.0f ? a - 360.0f : a;
}

class Cameras : public game_test::GameWorld {
protected:
    Cameras()
    {
        load("camera_test");
        frames(1); // first runs
    }

    Node ask(const std::string& line)
    {
        auto n = engine::content::parse(app->protocol().handle(line), "answer");
        if (!n)
            throw std::runtime_error(n.error().message);
        return *n;
    }
    // Starts a drag (pixels, origin top-left) and runs none of its frames.
    void start_drag(Vec2 from, Vec2 to, int moves, int id = 0)
    {
        const Node a = ask(fmt::format(R"({{"op":"drag","from":[{},{}],"to":[{},{}],"frames":{},"id":{}}})",
            from.x, from.y, to.x, to.y, moves, id));
        ASSERT_TRUE(a.find("ok")->as_bool()) << content_of(a);
    }
    // A whole drag: the press, `moves` frames of movement and the release.
    void drag(Vec2 from, Vec2 to, int moves, int id = 0)
    {
        start_drag(from, to, moves, id);
        frames(moves + 2);
    }
    static std::string content_of(const Node& n) { return engine::content::write(n); }

    OrbitMovement& orbit() { return component<OrbitMovement>("Orbit Camera"); }
    FixedTouchField& field() { return component<FixedTouchField>("Canvas/TouchField"); }
    Vec3 position(std::string_view path) { return object(path).transform().position(); }
    Vec3 euler(std::string_view path) { return object(path).transform().euler_angles(); }
    // Frames until the fling has died away (well below a thousandth of a degree a frame).
    void until_rest() { seconds(8); }
};

// The pad on the right half of the screen; the left half is outside it.
constexpr Vec2 kInField { 900, 360 };
constexpr Vec2 kOutside { 300, 360 };

TEST_F(Cameras, TheTouchFieldReadsItsFingersMovementEachFrameWithYUpAndZeroOnceReleased)
{
    start_drag(kInField, kInField + Vec2(40, -80), 4); // right and up the screen
    frames(1); // the press
    EXPECT_TRUE(field().Pressed);
    EXPECT_EQ(field().TouchDist, Vec2(0));
    EXPECT_EQ(field().PointerOld, Vec2(900, 720 - 360));
    for (int i = 0; i < 4; ++i) {
        frames(1);
        EXPECT_EQ(field().TouchDist, Vec2(10, 20)) << "move " << i;
    }
    frames(1); // the release
    EXPECT_FALSE(field().Pressed);
    EXPECT_EQ(field().TouchDist, Vec2(0));

    // A finger that goes down outside the pad never presses it, wherever it moves.
    load("camera_test");
    frames(1);
    drag(kOutside, kInField, 5);
    EXPECT_FALSE(field().Pressed);
    until_rest();
    EXPECT_FLOAT_EQ(orbit().rotationYAxis, 0.0f);
    EXPECT_FLOAT_EQ(orbit().velocityX, 0.0f);
}

TEST_F(Cameras, TheOrbitStartsFromTheCamerasOwnAnglesAtItsDistanceFromTheTarget)
{
    // Placed at pitch 10 behind the marker; a camera a little nose-up reads
    // 350 degrees and stays at -10, not clamped to the upper limit.
    EXPECT_FLOAT_EQ(orbit().rotationXAxis, 10.0f);
    EXPECT_FLOAT_EQ(orbit().rotationYAxis, 0.0f);
    const Vec3 at = position("Orbit Camera");
    EXPECT_NEAR(glm::length(at), 8.0f, 1e-4f);
    EXPECT_NEAR(at.y, 8.0f * std::sin(glm::radians(10.0f)), 1e-4f);
    EXPECT_NEAR(signed_deg(euler("Orbit Camera").x), 10.0f, 1e-3f);
    EXPECT_TRUE(object("Orbit Camera").get_component<engine::physics::RigidBody>()->freezeRotation);

    load("camera_test");
    object("Orbit Camera").transform().set_euler_angles({ -10, 30, 0 });
    frames(1);
    EXPECT_NEAR(orbit().rotationXAxis, -10.0f, 1e-3f);
    EXPECT_NEAR(orbit().rotationYAxis, 30.0f, 1e-3f);
}

// A drag adds xSpeed (ySpeed) x 0.02 degrees a frame per pixel to the
// velocity, and each frame keeps (1 - dt x smoothTime) of it: at rest the
// orbit has turned by speed x 0.02 x pixels / (dt x smoothTime) degrees,
// 0.6 a pixel at xSpeed 1, 60 frames a second and smoothTime 2.
struct OrbitCase {
    const char* name;
    Vec2 move; // pixels, origin top-left
    float yaw, pitch; // at rest
};

TEST_F(Cameras, ADragTurnsTheOrbitByItsLengthAndThePitchStaysWithinItsLimits)
{
    const OrbitCase cases[] = {
        { "right", { 50, 0 }, 30.0f, 10.0f },
        { "left", { -100, 0 }, -60.0f, 10.0f },
        { "down the screen raises the camera", { 0, 50 }, 0.0f, 40.0f },
        { "up the screen lowers it", { 0, -40 }, 0.0f, -14.0f },
        { "far up stops at the lower limit", { 0, -500 }, 0.0f, -20.0f },
        { "far down stops at the upper limit", { 0, 500 }, 0.0f, 80.0f },
        { "diagonal", { 20, 20 }, 12.0f, 22.0f },
    };
    for (const OrbitCase& c : cases) {
        load("camera_test");
        frames(1);
        orbit().xSpeed = orbit().ySpeed = 1.0f;
        drag(kInField, kInField + c.move, 10);
        until_rest();
        EXPECT_NEAR(orbit().rotationYAxis, c.yaw, 0.01f) << c.name;
        EXPECT_NEAR(orbit().rotationXAxis, c.pitch, 0.01f) << c.name;
        // The camera sits on its sphere, looking at the marker.
        const Vec3 at = position("Orbit Camera");
        EXPECT_NEAR(glm::length(at), 8.0f, 1e-3f) << c.name;
        EXPECT_NEAR(glm::dot(object("Orbit Camera").transform().forward(), -at / 8.0f), 1.0f, 1e-4f)
            << c.name;
    }
}

TEST_F(Cameras, AFlingDiesAwayFrameByFrameAndAtOnceInAHalfSecondFrame)
{
    drag(kInField, kInField + Vec2(30, 0), 3);
    const float v = orbit().velocityX;
    ASSERT_GT(v, 1.0f);
    const float yaw = orbit().rotationYAxis;
    frames(1);
    EXPECT_NEAR(orbit().rotationYAxis, yaw + v, 1e-3f); // it goes on turning
    EXPECT_NEAR(orbit().velocityX, v * (1.0f - 2.0f / 60.0f), 1e-4f);
    frames(59);
    EXPECT_NEAR(orbit().velocityX, v * std::pow(1.0f - 2.0f / 60.0f, 60.0f), 1e-3f);

    // A frame of half a second of game time (the longest real frame is a
    // third, at time scale 3 a sixth of a second is half a game second).
    drag(kInField, kInField + Vec2(30, 0), 3);
    ASSERT_GT(orbit().velocityX, 1.0f);
    world.set_time_scale(3.0f);
    app->frame(1.0 / 6.0);
    EXPECT_EQ(orbit().velocityX, 0.0f);
    const float stopped = orbit().rotationYAxis;
    frames(10);
    EXPECT_EQ(orbit().rotationYAxis, stopped);
}

TEST_F(Cameras, ClampAngleFoldsOneTurnEachWayThenClamps)
{
    struct Case {
        float angle, min, max, expected;
    };
    const Case cases[] = {
        { -400, -20, 80, -20 }, // -40 after the fold, below the limit
        { 370, -20, 80, 10 },
        { -370, -20, 80, -10 },
        { 50, -20, 80, 50 },
        { -30, -20, 80, -20 },
        { 100, -20, 80, 80 },
        { 800, -1000, 1000, 440 }, // exactly one turn folded
        { -800, -1000, 1000, -440 },
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(OrbitMovement::ClampAngle(c.angle, c.min, c.max), c.expected) << c.angle;
}

TEST_F(Cameras, TheOrbitStandsStillOnceItsTargetIsGone)
{
    const Vec3 before = position("Orbit Camera");
    world.destroy(object("Marker"));
    frames(1);
    drag(kInField, kInField + Vec2(50, 50), 5);
    EXPECT_EQ(position("Orbit Camera"), before);
    EXPECT_TRUE(world.script_errors().empty());
}

TEST_F(Cameras, TheCirclingCameraTurnsRoundItsCentreAndEasesToItsRadius)
{
    // Put from 5 to 4 units out on the first run, then a quarter turn a second.
    auto& circling = component<game::CameraRotating>("Circling Camera");
    frames(59);
    Vec3 at = position("Circling Camera");
    EXPECT_NEAR(glm::length(at), 4.0f, 1e-3f);
    EXPECT_NEAR(at.x, 0.0f, 0.05f); // from +x a quarter turn clockwise seen from above
    EXPECT_NEAR(at.z, -4.0f, 0.05f);
    EXPECT_NEAR(euler("Circling Camera").y, 90.0f, 1.0f); // it turns as it goes
    // So it keeps its bearing to the centre: it started looking along +z, across it.
    EXPECT_NEAR(glm::dot(object("Circling Camera").transform().forward(), -at / 4.0f), 0.0f, 1e-3f);
    EXPECT_LT(glm::distance(circling.desiredPosition, at), 1e-5f);

    // A new radius is reached at radiusSpeed (0.5 a second), never overshot.
    circling.radius = 5.0f;
    seconds(1);
    EXPECT_NEAR(glm::length(position("Circling Camera")), 4.5f, 0.01f);
    seconds(2);
    EXPECT_NEAR(glm::length(position("Circling Camera")), 5.0f, 1e-3f);

    // One placed on the centre stays there, with no direction to take.
    seconds(1);
    EXPECT_EQ(position("Centred Camera"), Vec3(0));

    // A zero axis turns nothing.
    circling.axis = Vec3(0);
    at = position("Circling Camera");
    frames(10);
    EXPECT_NEAR(glm::distance(position("Circling Camera"), at), 0.0f, 1e-4f);
}

TEST_F(Cameras, DragsTurnTheDragCameraByTheScreensWidthAndHeight)
{
    struct Case {
        Vec2 from, to; // pixels, origin top-left
        float yaw, pitch; // after the drag, from the drags before
    };
    const Case cases[] = {
        { { 100, 400 }, { 740, 400 }, 90, 0 }, // half the width to the right
        { { 600, 600 }, { 600, 240 }, 90, -45 }, // half the height up: from the angles the last drag left
        { { 1280, 100 }, { 0, 460 }, -90, 0 }, // the whole width left and half the height down
    };
    auto& cam = component<CamMovement>("Drag Camera");
    for (const Case& c : cases) {
        drag(c.from, c.to, 8);
        EXPECT_NEAR(cam.xAngle, c.yaw, 1e-3f);
        EXPECT_NEAR(cam.yAngle, c.pitch, 1e-3f);
        EXPECT_NEAR(cam.firstpoint.y, 720 - c.from.y, 1e-3f); // kept with y up
        const Vec3 e = euler("Drag Camera");
        EXPECT_NEAR(signed_deg(e.x), c.pitch, 1e-2f);
        EXPECT_NEAR(signed_deg(e.y), c.yaw, 1e-2f);
    }
    // A finger held still and a tap leave it as it is.
    drag({ 200, 200 }, { 200, 200 }, 5);
    EXPECT_NEAR(cam.xAngle, -90.0f, 1e-3f);
    ask(R"({"op":"tap","x":640,"y":360})");
    frames(2);
    EXPECT_NEAR(cam.yAngle, 0.0f, 1e-3f);
}

TEST_F(Cameras, TheTurntableTurnsAgainstTheFingerAndFacesItsCentreFirstWhenItHasOne)
{
    // rotationSpeed 0.5: 100 px to the right is 50 degrees counter-clockwise
    // seen from above, the vehicles on it along.
    drag({ 400, 500 }, { 500, 500 }, 10);
    EXPECT_NEAR(euler("Showroom").y, 310.0f, 1e-2f);
    EXPECT_NEAR(euler("Showroom/Vehicle1").y, 310.0f, 1e-2f);
    EXPECT_NEAR(signed_deg(euler("Showroom").x), 0.0f, 1e-3f);
    // The one with a centre faces the marker behind it (yaw 180), then
    // turns by the last moving frame's 10 px at 1 degree a pixel.
    EXPECT_NEAR(euler("Facing Turntable").y, 170.0f, 1e-2f);

    drag({ 500, 500 }, { 300, 450 }, 8); // vertical movement does not turn it
    EXPECT_NEAR(euler("Showroom").y, 50.0f, 1e-2f);
    EXPECT_NEAR(euler("Facing Turntable").y, 205.0f, 1e-2f); // not 170 + 200
    const auto& turn = component<game::Rotate_CharacterByTouch>("Facing Turntable");
    EXPECT_EQ(turn.touch.phase, engine::TouchPhase::Ended); // the release frame's touch
}

// The academy's camera switch button and the kit's steering wheel, in the
// easy academy scene.
class AcademyCameras : public Cameras {
protected:
    AcademyCameras()
    {
        EXPECT_TRUE(store->set_int("mode", 1));
        EXPECT_TRUE(store->set_int("level_no", 1));
        load("DrivingAcademy");
        frames(1);
    }
    bool top_shown() { return object("Main Camera/Top Camera").active_self(); }
    std::vector<int> drawn_depths()
    {
        std::vector<int> d;
        for (const auto& c : world.get<engine::render::RenderSystem>()->build_frame(world).cameras)
            d.push_back(c.depth);
        return d;
    }
};

TEST_F(AcademyCameras, TheCameraButtonTogglesTheHighViewOnEveryPress)
{
    EXPECT_FALSE(top_shown());
    EXPECT_EQ(game::CameraChange::instance.get(), &component<game::CameraChange>("Main Camera"));
    const bool after[] = { true, false, true, false };
    for (bool shown : after) {
        const Node a = ask(R"({"op":"click","path":"Canvas/CameraButton"})");
        ASSERT_TRUE(a.find("clicked") && a.find("clicked")->as_bool()) << content_of(a);
        frames(1);
        EXPECT_EQ(top_shown(), shown);
        // Shown, the high view covers the screen and the chase view is not drawn.
        EXPECT_EQ(drawn_depths(), shown ? std::vector<int> { 1 } : std::vector<int> { 0 });
    }
    ask(R"({"op":"click","path":"Canvas/CameraButton"})");
    frames(30);
    // It follows the bus from high above, a little behind it.
    engine::Object* bus = world.find_with_tag("Player");
    ASSERT_NE(bus, nullptr);
    const Vec3 d = position("Main Camera/Top Camera") - bus->transform().position();
    EXPECT_GT(d.y, 20.0f);
    EXPECT_LT(glm::length(Vec2(d.x, d.z)), 10.0f);
    EXPECT_TRUE(world.script_errors().empty());
}

TEST_F(AcademyCameras, TheSteeringWheelTurnsUnderADraggedFingerAndSteersTheBus)
{
    EXPECT_TRUE(call(*game::GameStarter::instance, "callPanelShow"));
    ASSERT_TRUE(ask(R"({"op":"kit","mode":"wheel"})").find("ok")->as_bool());
    frames(1);
    const Node found = ask(R"({"op":"find","path":"ControlsCanvas/Wheel/SteeringWheel"})");
    const Node* rect = found.find("rect");
    ASSERT_NE(rect, nullptr) << content_of(found);
    const float x = static_cast<float>(rect->find("x")->as_number() + rect->find("w")->as_number() / 2);
    const float y = static_cast<float>(rect->find("y")->as_number() + rect->find("h")->as_number() / 2);
    const float r = static_cast<float>(rect->find("w")->as_number() * 0.4);
    // From the top of the rim, a quarter turn clockwise to its right side.
    const Node a
        = ask(fmt::format(R"({{"op":"drag","from":[{},{}],"via":[[{},{}]],"to":[{},{}],"frames":12}})", x,
            y - r, x + r * 0.7071f, y - r * 0.7071f, x + r, y));
    ASSERT_TRUE(a.find("ok")->as_bool()) << content_of(a);
    frames(13); // the press and the moves: held at the right side
    auto& wheel = component<engine::ui::SteeringWheel>("ControlsCanvas/Wheel/SteeringWheel");
    EXPECT_NEAR(wheel.angle(), 90.0f, 1.0f);
    EXPECT_NEAR(component<engine::physics::MobileInput>("Kit").touch().wheel, 0.5f, 0.01f);
    frames(1); // let go: it springs back
    seconds(0.5);
    EXPECT_EQ(wheel.angle(), 0.0f);
}

} // namespace

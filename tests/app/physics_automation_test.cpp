// The vehicle kit and rigid bodies through the real executable.
#include <cmath>
#include <cstdio>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "game_process.h"

using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// The number after "key": in an answer line; NaN if absent.
double number_in(const std::string& answer, const std::string& key)
{
    // The quotes and colon keep a key from matching inside a longer one, and key.size() + 3 skips
    // them: 9 + 3 = 12 characters for speed_kmh. The NaN for a missing key fails every comparison
    // made with it below.
    const auto at = answer.find("\"" + key + "\":");
    if (at == std::string::npos)
        return std::nan("");
    return std::stod(answer.substr(at + key.size() + 3));
}

// The z of the "position" in a `find` answer.
double position_z(const std::string& answer)
{
    // z starts as NaN so that an answer without a position fails the later comparison instead of
    // passing as 0. The 12 is the length of the searched text, up to and including the bracket.
    double x = 0, y = 0, z = std::nan("");
    const auto at = answer.find("\"position\":[");
    if (at != std::string::npos)
        std::sscanf(answer.c_str() + at + 12, "%lf,%lf,%lf", &x, &y, &z);
    return z;
}

} // namespace

TEST(PhysicsAutomation, DriveKitAndBodyFieldsRoundTrip)
{
    GameProcess game;
    ASSERT_THAT(game.request(R"({"op":"load","name":"physics_test"})"), StartsWith(R"({"ok":true)"));
    game.request(R"({"op":"step","frames":60})");
    const auto idle = game.request(R"({"op":"kit"})");
    EXPECT_THAT(idle, HasSubstr(R"("mode":0,"mode_name":"buttons","controls_shown":true)"));
    EXPECT_THAT(idle, HasSubstr(R"("input":true)"));
    // The absolute value also catches a car rolling backwards.
    EXPECT_LT(std::abs(number_in(idle, "speed_kmh")), 1.0);

    // `drive` is the player's gamepad until released.
    EXPECT_THAT(game.request(R"({"op":"drive","throttle":1,"steer":0})"), StartsWith(R"({"ok":true)"));
    game.request(R"({"op":"step","frames":180})");
    EXPECT_GT(number_in(game.request(R"({"op":"kit"})"), "speed_kmh"), 30.0);
    EXPECT_THAT(game.request(R"({"op":"drive","release":true})"), HasSubstr(R"("released":true)"));
    // A brake outside 0 to 1 must be refused with its range in the message, not clamped silently.
    EXPECT_THAT(game.request(R"({"op":"drive","brake":2})"), HasSubstr("from 0 to 1"));

    // The car's RigidBody stands for its chassis: set kinematic, it stops
    // where it is; released, it goes on.
    const char* hold_car
        = R"({"op":"set","path":"Car","component":"RigidBody","field":"isKinematic","value":true})";
    EXPECT_THAT(game.request(hold_car), StartsWith(R"({"ok":true)"));
    // Read with no frame stepped in between: the hold and the zero speed must show at once, even
    // though the car was just moving at over 30 km/h.
    const auto car_held = game.request(R"({"op":"kit"})");
    EXPECT_THAT(car_held, HasSubstr(R"("held":true)"));
    EXPECT_EQ(number_in(car_held, "speed_kmh"), 0.0);
    // The whole answer lines are compared, so over 30 frames nothing that find reports about the
    // car may change, not just its position.
    const auto car_at = game.request(R"({"op":"find","path":"Car"})");
    game.request(R"({"op":"step","frames":30})");
    EXPECT_EQ(game.request(R"({"op":"find","path":"Car"})"), car_at);
    EXPECT_THAT(
        game.request(
            R"({"op":"set","path":"Car","component":"RigidBody","field":"isKinematic","value":false})"),
        StartsWith(R"({"ok":true)"));
    EXPECT_THAT(game.request(R"({"op":"kit"})"), HasSubstr(R"("held":false)"));

    // Mode by name and input off, set through `kit`.
    const auto set = game.request(R"({"op":"kit","input":false,"mode":"wheel"})");
    // Setting by name reads back as both number and name: the car began in mode 0, buttons, and
    // wheel is mode 2. The number 7 below is no mode and must be refused.
    EXPECT_THAT(set, HasSubstr(R"("mode":2,"mode_name":"wheel")"));
    EXPECT_THAT(set, HasSubstr(R"("input":false)"));
    EXPECT_THAT(game.request(R"({"op":"kit","mode":7})"), StartsWith(R"({"ok":false)"));
    // Hiding the Controls object through a general request must show in the kit's own answer,
    // which said true at the start.
    EXPECT_THAT(game.request(R"({"op":"activate","path":"Canvas/Controls","active":false})"),
        StartsWith(R"({"ok":true)"));
    EXPECT_THAT(game.request(R"({"op":"kit"})"), HasSubstr(R"("controls_shown":false)"));

    // A rigid body's kinematic flag and velocity are registered fields.
    const char* get_kinematic
        = R"({"op":"get","path":"Crate","component":"RigidBody","field":"isKinematic"})";
    EXPECT_THAT(game.request(get_kinematic), HasSubstr(R"("value":false)"));
    EXPECT_THAT(
        game.request(
            R"({"op":"set","path":"Crate","component":"RigidBody","field":"velocity","value":[0,0,4]})"),
        StartsWith(R"({"ok":true)"));
    game.request(R"({"op":"step","frames":30})");
    // Taken before the crate is made kinematic, because it is the evidence that the velocity moved
    // it; the z check comes further down.
    const auto moving = game.request(R"({"op":"find","path":"Crate"})");
    EXPECT_THAT(
        game.request(
            R"({"op":"set","path":"Crate","component":"RigidBody","field":"isKinematic","value":true})"),
        StartsWith(R"({"ok":true)"));
    EXPECT_THAT(game.request(get_kinematic), HasSubstr(R"("value":true)"));
    // Making the body kinematic clears its velocity: 4 along z was written before, and zeros are
    // read back now.
    EXPECT_THAT(game.request(R"({"op":"get","path":"Crate","component":"RigidBody","field":"velocity"})"),
        HasSubstr(R"("value":[0.0,0.0,0.0])"));
    const auto held = game.request(R"({"op":"find","path":"Crate"})");
    game.request(R"({"op":"step","frames":30})");
    EXPECT_EQ(game.request(R"({"op":"find","path":"Crate"})"), held);
    // At full speed the crate would cover 4 * 0.5 = 2 m, so the bound of 1 leaves room for speed
    // lost on the way.
    EXPECT_GT(position_z(moving), 1.0); // pushed along +z at 4 m/s for half a second
    EXPECT_THAT(
        game.request(R"({"op":"set","path":"Crate","component":"RigidBody","field":"mass","value":-1})"),
        HasSubstr("must be > 0"));
    // The exit status is only meaningful after an orderly quit, so the request comes before
    // finish.
    EXPECT_THAT(game.request(R"({"op":"quit"})"), StartsWith(R"({"ok":true)"));
    EXPECT_EQ(game.finish(), 0);
}

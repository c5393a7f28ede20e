// Round trips through the real executable: what tests and QA rely on.
#include <cstdio>
#include <cstring>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "game_process.h"

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// Drives the game in a separate process, one JSON request line at a time, and checks fragments of
// the text that comes back. Each test starts its own GameProcess, so state passes between
// processes only where the restart test copies a data directory. Within a test the order of
// requests matters: step requests run the frames that timers and pending loads wait for, and later
// answers show what earlier requests changed.
struct Exchange {
    const char* name;
    const char* request;
    const char* expect; // a fragment of the answer
};

void PrintTo(const Exchange& e, std::ostream* os)
{
    *os << e.name;
}

class AutomationTable : public ::testing::TestWithParam<Exchange> { };

TEST_P(AutomationTable, EveryLineGetsOneAnswer)
{
    GameProcess game({ "--scene", "sample" }); // the engine test scene
    const Exchange& e = GetParam();
    EXPECT_THAT(game.request(e.request), HasSubstr(e.expect));
    // The game still answers after any request.
    EXPECT_THAT(game.request(R"({"op":"scene"})"), StartsWith(R"({"ok":true)"));
}

// Rows that expect only "ok":false check that the request is refused, while the others also pin
// part of the wording or a value. The range rows sit just past the limit: 100001 frames against
// 100000, scale 101 against 100. The name becomes part of the test's name, so it must be unique
// and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Requests, AutomationTable,
    ::testing::Values(Exchange { "blank", "", R"("ok":false)" },
        Exchange { "malformed", "{\"op\":", R"("ok":false)" },
        Exchange { "not_an_object", "[1,2]", "a request is a JSON object" },
        Exchange { "no_op", R"({"frames":1})", "text field" },
        Exchange { "unknown_op", R"({"op":"fly"})", "unknown op 'fly'" },
        Exchange { "too_many_frames", R"({"op":"step","frames":100001})",
            "expected a whole number from 0 to 100000" },
        Exchange { "too_long_advance", R"({"op":"advance","seconds":100000})", R"("ok":false)" },
        Exchange { "time_scale_too_high", R"({"op":"time","scale":101})", "from 0 to 100" },
        Exchange { "missing_object", R"({"op":"find","path":"Nowhere/at/all"})", "no object at path" },
        Exchange { "headless_screenshot", R"({"op":"screenshot","file":"x.png"})", "needs a window" },
        Exchange { "audio", R"({"op":"audio"})", R"("device":false)" },
        Exchange { "unknown_scene", R"({"op":"load","index":99})", "not in the build table" },
        Exchange { "scene", R"({"op":"scene"})", R"("name":"sample")" },
        Exchange { "find_path", R"({"op":"find","path":"Sign/Board"})", R"("active":true)" },
        Exchange { "find_component", R"({"op":"find","component":"SampleSpinner"})", R"("path":"Sign")" }),
    [](const auto& row) { return std::string(row.param.name); });

TEST(Automation, StepInvokeAndFieldsDriveTheRealGame)
{
    GameProcess game({ "--scene", "sample" }); // the engine test scene
    EXPECT_THAT(game.request(R"({"op":"step","frames":60})"), HasSubstr(R"("frames":60)"));
    // The countdown started 1 s in; at time scale 0 it stands still.
    game.request(R"({"op":"step","frames":60})");
    // The whole answer line is kept, not just the number, so the comparison after the 120 frozen
    // frames is an exact match of text.
    const auto before
        = game.request(R"({"op":"get","path":"Clock","component":"SampleCountdown","field":"TimeLeft"})");
    // The scale stays 0 for the rest of the test; nothing after the next step needs game time to
    // pass.
    game.request(R"({"op":"time","scale":0})");
    game.request(R"({"op":"step","frames":120})");
    EXPECT_EQ(game.request(R"({"op":"get","path":"Clock","component":"SampleCountdown","field":"TimeLeft"})"),
        before);

    EXPECT_THAT(
        game.request(
            R"({"op":"set","path":"Clock","component":"SampleCountdown","field":"TimeLeft","value":"x"})"),
        HasSubstr("expected a number"));
    EXPECT_THAT(
        game.request(
            R"({"op":"set","path":"Sign","component":"Transform","field":"position","value":[1,2,3]})"),
        StartsWith(R"({"ok":true)"));
    // The position was set with whole numbers and comes back as floats, so the fragment has to
    // spell out 1.0, 2.0 and 3.0.
    EXPECT_THAT(game.request(R"({"op":"find","path":"Sign"})"), HasSubstr(R"("position":[1.0,2.0,3.0])"));
    EXPECT_THAT(
        game.request(R"({"op":"invoke","path":"Clock","component":"SampleCountdown","method":"nothing"})"),
        HasSubstr("has no operation"));
    EXPECT_THAT(
        game.request(R"({"op":"activate","path":"Sign","active":false})"), HasSubstr(R"("active":false)"));
    // Only the parent, Sign, was switched off; its child Board must answer inactive too, so find
    // reports the state with parents counted in.
    EXPECT_THAT(game.request(R"({"op":"find","path":"Sign/Board"})"), HasSubstr(R"("active":false)"));
    EXPECT_THAT(game.request(R"({"op":"quit"})"), StartsWith(R"({"ok":true)"));
    EXPECT_EQ(game.finish(), 0);
}

// The first process writes to the store and a second one, started on a copy of its data directory,
// must read the value back. The copy is made while the first process is still in scope, so the
// write has to be on disk by the time its request was answered, not only after a clean exit.
TEST(Automation, StoreWritesSurviveARestart)
{
    std::filesystem::path dir;
    {
        GameProcess game;
        dir = game.data_dir();
        EXPECT_THAT(game.request(R"({"op":"store_set","key":"coins","type":"int","value":300})"),
            StartsWith(R"({"ok":true)"));
        EXPECT_THAT(game.request(R"({"op":"store_set","key":"Sound","type":"float","value":"loud"})"),
            HasSubstr("expected a number"));
        // Copy the data dir before the fixture removes it.
        std::filesystem::copy(dir, dir.string() + "_kept", std::filesystem::copy_options::recursive);
    }
    GameProcess again({}, dir.string() + "_kept");
    EXPECT_THAT(again.request(R"({"op":"store"})"), HasSubstr(R"({"key":"coins","type":"int","value":300})"));
    again.finish();
    std::filesystem::remove_all(dir.string() + "_kept");
}

TEST(Automation, LoadByNameTakesEffectAtTheEndOfTheFrame)
{
    GameProcess game({ "--scene", "sample" }); // the engine test scene
    // The request only schedules the change, which is why the answer says pending; the step that
    // follows runs the frame that carries it out.
    EXPECT_THAT(game.request(R"({"op":"load","name":"sample"})"), HasSubstr(R"("pending":true)"));
    game.request(R"({"op":"step","frames":1})");
    // A fresh copy of the scene: the countdown starts over.
    EXPECT_THAT(
        game.request(R"({"op":"get","path":"Clock","component":"SampleCountdown","field":"TimeLeft"})"),
        HasSubstr(R"("value":5.0)"));
}

// The rectangles find and ads answer are where taps land: a tap at the
// centre of each presses that button (the splash: its advert card first,
// then the privacy notice's OK); an inactive widget answers no rect.
TEST(Automation, AnsweredRectsAreWhereTapsLand)
{
    // Cuts the rectangle out of the answer's text and builds a tap at its centre: x 100 with w 40
    // taps at x 120. The search text is a quote, the key and seven more characters, so strlen(key)
    // + 8 lands on the first digit of x. The scan needs x, y, w and h in that order with no
    // spaces. If the key is absent the sizes stay 0, the checks fail, and a tap is still returned.
    const auto centre_tap = [](const std::string& answer, const char* key) {
        double x = 0, y = 0, w = 0, h = 0;
        const auto at = answer.find(std::string("\"") + key + R"(":{"x":)");
        EXPECT_NE(at, std::string::npos) << answer;
        if (at != std::string::npos)
            std::sscanf(answer.c_str() + at + std::strlen(key) + 8, "%lf,\"y\":%lf,\"w\":%lf,\"h\":%lf", &x,
                &y, &w, &h);
        EXPECT_GT(w, 0) << answer;
        EXPECT_GT(h, 0) << answer;
        return R"({"op":"tap","x":)" + std::to_string(x + w / 2) + R"(,"y":)" + std::to_string(y + h / 2)
            + "}";
    };
    GameProcess game({ "--scene", "splash" });
    game.request(R"({"op":"step","frames":200})"); // the app-open card may close now
    // The card has to be closed first, since it takes the taps while it is up. The inner request
    // runs before the outer one, so the rectangle is read just before it is tapped.
    EXPECT_THAT(game.request(centre_tap(game.request(R"({"op":"ads"})"), "button")),
        HasSubstr(R"("hit":"advert overlay","clicked":true)"));
    EXPECT_THAT(game.request(R"({"op":"ads"})"), Not(HasSubstr("on_show")));

    const std::string ok = game.request(R"({"op":"find","path":"Canvas/privacyPanel/Ok"})");
    EXPECT_THAT(game.request(centre_tap(ok, "rect")),
        HasSubstr(R"("target":"Canvas/privacyPanel/Ok","component":"Button","clicked":true)"));
    // No step is sent after the tap, so the button must already be hidden when the tap has been
    // answered.
    EXPECT_THAT(game.request(R"({"op":"find","path":"Canvas/privacyPanel/Ok"})"),
        AllOf(HasSubstr(R"("active":false)"), Not(HasSubstr("rect"))));
}

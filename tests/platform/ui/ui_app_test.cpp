// The ui_test scene driven through the real executable's automation.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "game_process.h"

namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Shared by both reads, so their whole replies can be compared as strings.
constexpr const char* kTimeLeft
    = R"({"op":"get","path":"Clock","component":"SampleCountdown","field":"TimeLeft"})";

TEST(UiAutomation, ClickRunsTheButtonsBindingThroughTheEventSystem)
{
    GameProcess game({ "--scene", "ui_test" });
    game.request(R"({"op":"step","frames":1})");
    const std::string before = game.request(kTimeLeft);
    ASSERT_THAT(before, HasSubstr(R"("value":30)"));

    // The label covers the button's centre; the press still reaches the button.
    EXPECT_THAT(game.request(R"({"op":"click","path":"Canvas/play"})"),
        HasSubstr(R"("hit":"Canvas/play","target":"Canvas/play","component":"Button","clicked":true)"));
    // Keep this step short: once the countdown starts by itself, the value changes without the
    // click and the check below proves nothing.
    game.request(R"({"op":"step","frames":10})"); // the countdown starts by itself only after 1 s
    EXPECT_NE(game.request(kTimeLeft), before);

    EXPECT_THAT(
        game.request(R"({"op":"find","component":"Button"})"), HasSubstr(R"("operation":"startCount")"));
}

// One request the game must turn down, with a piece of the reply that gives the reason. PrintTo
// makes gtest show the row's name rather than its raw bytes.
struct Refusal {
    const char* name;
    const char* request;
    const char* expect;

    friend void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }
};

class UiAutomationErrors : public ::testing::TestWithParam<Refusal> { };

TEST_P(UiAutomationErrors, SayWhyNothingWasClicked)
{
    GameProcess game({ "--scene", "ui_test" });
    EXPECT_THAT(game.request(GetParam().request), HasSubstr(GetParam().expect));
    // After the refusal the same process must still answer an ordinary request, so a bad one
    // neither ends the game nor stalls its automation.
    EXPECT_THAT(game.request(R"({"op":"scene"})"), StartsWith(R"({"ok":true)"));
}

// The row names become part of the test names, so they must be unique and hold just letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, UiAutomationErrors,
    ::testing::Values(Refusal { "locked_button", R"({"op":"click","path":"Canvas/locked"})",
                          "Button on Canvas/locked is not interactable" },
        Refusal { "plain_panel", R"({"op":"tap","x":100,"y":50})",
            "Canvas/status is on top there and takes no clicks" },
        Refusal { "background_only", R"({"op":"tap","x":5,"y":700})", "no UI target there" },
        Refusal { "not_ui", R"({"op":"click","path":"Clock"})", "Clock is not on an active canvas" },
        Refusal { "x_not_a_number", R"({"op":"tap","x":"left"})", "expected a number" }),
    [](const auto& row) { return std::string(row.param.name); });

TEST(UiAutomation, TapOnThePedalAndTypingAName)
{
    // The tap at (1200, 600) lies 80 px from the right edge and 120 px from the bottom one, which
    // is on the pedal.
    GameProcess game({ "--scene", "ui_test" });
    // The pedal sits 20 units from the bottom-right corner of 1280x720.
    EXPECT_THAT(game.request(R"({"op":"tap","x":1200,"y":600})"),
        HasSubstr(R"("target":"Canvas/gas","component":"TouchArea","clicked":true)"));
    EXPECT_THAT(
        game.request(R"({"op":"click","path":"Canvas/name"})"), HasSubstr(R"("component":"InputField")"));
    // The click focused an empty field, so its label shows the caret alone.
    EXPECT_THAT(game.request(R"({"op":"find","path":"Canvas/name/text"})"), HasSubstr(R"("text":"|")"));
}

} // namespace

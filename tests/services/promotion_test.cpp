// The promotion strip, the share buttons and the links, in a level scene of
// content/: the strip's stops on real time, its links and the share through
// the operating-system service, and what the player is told.
#include <gmock/gmock.h>

#include "../support/game_world.h"
#include "platform/ui/canvas.h"
#include "platform/ui/notice.h"
#include "services/Cross_Promotion.h"
#include "services/ShareApp.h"

namespace {

using game::Cross_Promotion;
using ::testing::HasSubstr;

class Promotion : public game_test::GameWorld {
protected:
    // Mode and level are stored before the academy loads, so the scene starts on the level the
    // tests expect. Each test then begins one frame into that scene.
    Promotion()
    {
        load("splash");
        store->set_int("mode", 1);
        store->set_int("level_no", 1);
        load("DrivingAcademy");
        frames(1);
    }

    // A strip with stops 120 units apart, built inactive and then shown.
    Cross_Promotion& strip(std::vector<engine::Vec3> stops)
    {
        // The strip reads its content, stops and links when it is first shown, so all of them are
        // in place before the holder is activated. The first link is an ordinary web address, the
        // second has another scheme and the third is left unset; the link test relies on all
        // three.
        auto& holder = world.create_object("Promotion");
        holder.set_active(false);
        auto& content = world.create_object("Content", &holder);
        auto& cp = holder.add_component<Cross_Promotion>();
        cp.content = content;
        cp.Button_positions.assign(stops.begin(), stops.end());
        cp.Cp_Gp_Button_1_Link = "https://driving-academy.example/race?from=level&mode=2";
        cp.Cp_Gp_Button_2_Link = "ftp://driving-academy.example/snow";
        holder.set_active(true);
        return cp;
    }
    // Position along the strip's line of travel, read from the content that moves and not from the
    // holder.
    float x(const Cross_Promotion& cp) { return cp.content->transform().local_position.x; }
    std::string ask(const std::string& line) { return app->protocol().handle(line); }
};

TEST_F(Promotion, TheStripVisitsEveryStopOnRealTimeAndGoesRound)
{
    // Each stop has y at 5, a height this test sets nowhere else, so finding it at once shows that
    // the strip placed its content itself.
    auto& cp = strip({ { 0, 5, 0 }, { -120, 5, 0 }, { -240, 5, 0 } });
    EXPECT_EQ(cp.content->transform().local_position.y, 5.0f) << "placed at the home stop";
    seconds(1.9);
    EXPECT_EQ(x(cp), 0.0f) << "the first move waits 2 game seconds";
    seconds(0.2);
    // The first wait has just ended, at 2.0 of the 2.1 seconds gone by. The 120 units at 60 a
    // second take 2 more, so the strip arrives at about 4.0 and is checked at 4.1.
    world.set_time_scale(0.0f); // paused: it slides on
    seconds(2.0);
    EXPECT_NEAR(x(cp), -120.0f, 2.0f); // 60 units a second
    // The counter matches the index of the next stop: 2 on reaching index 1, and 1 again once the
    // strip is home.
    EXPECT_EQ(cp.counter, 2);
    // The time scale stays 0 from here to the end, so the later pauses must count real seconds
    // too. Having arrived at about 4.0, the strip leaves at 6.0, reaches the last stop at 8.0,
    // leaves at 10.0 and is home at 12.0; each check falls shortly after, within 2 units.
    seconds(1.9);
    EXPECT_NEAR(x(cp), -120.0f, 2.0f) << "pauses 2 s at the stop";
    seconds(2.2);
    EXPECT_NEAR(x(cp), -240.0f, 2.0f);
    EXPECT_TRUE(cp.repeat) << "the last stop turns it home";
    seconds(2.0 + 2.1); // the pause, then 240 units at 120 a second
    EXPECT_NEAR(x(cp), 0.0f, 2.0f);
    EXPECT_FALSE(cp.repeat);
    EXPECT_EQ(cp.counter, 1);
    seconds(2.0 + 2.1);
    EXPECT_NEAR(x(cp), -120.0f, 2.0f) << "and round again";
    EXPECT_TRUE(world.script_errors().empty());
}

TEST_F(Promotion, TheShippedStripSlidesOnTheCanvasAndItsEntriesOpenTheModesPages)
{
    auto root = app->content().load_template("templates/promotion/strip.json");
    ASSERT_TRUE(root) << root.error().message;
    // Placed under Panels, because the click below finds its button by the full path from there.
    engine::Object& strip = world.instantiate(**root, world.find("Panels"));
    frames(1);
    ASSERT_THAT(
        ask(R"({"op":"click","path":"Panels/Promotion/Strip/Snow"})"), HasSubstr(R"("clicked":true)"));
    const auto& links = services->operating_system()->links();
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].url, "https://driving-academy.example/modes/snow-town?from=level");
    EXPECT_TRUE(links[0].opened);
    auto& rect = *strip.find_child("Strip")->get_component<engine::ui::UiRect>();
    // Two seconds of waiting and two of sliding 120 units make 4, with a tenth to spare. This
    // strip lies on a canvas, so the movement is read from its anchored position.
    seconds(4.1);
    EXPECT_NEAR(rect.anchoredPosition.x, -120.0f, 2.0f);
    EXPECT_TRUE(world.script_errors().empty());
}

TEST_F(Promotion, ZeroStopsHideTheStripAndOneStopKeepsItStill)
{
    // With nowhere to go, the strip switches its content off rather than leaving it on show.
    auto& none = strip({});
    EXPECT_FALSE(none.content->active_self());
    auto& one = strip({ { 30, 0, 0 } });
    // Longer than the 4 seconds in which a strip with two stops would have waited and moved, so an
    // unchanged x means that it stays put.
    seconds(5.0);
    EXPECT_EQ(x(one), 30.0f);
    EXPECT_TRUE(world.script_errors().empty());
}

TEST_F(Promotion, LinksGoThroughTheOperatingSystemAndARefusalTellsThePlayer)
{
    auto& cp = strip({ { 0, 0, 0 }, { -120, 0, 0 } });
    ASSERT_TRUE(call(cp, "GamePlay_Game_1_Button_Pressed"));
    // Checked before the refused links are pressed, as the notice must come from a refusal and not
    // from a link that opened.
    EXPECT_FALSE(world.get<engine::ui::Notice>()->shown());
    ASSERT_TRUE(call(cp, "GamePlay_Game_2_Button_Pressed"));
    ASSERT_TRUE(call(cp, "GamePlay_Game_3_Button_Pressed")); // empty: refused too
    EXPECT_THAT(world.get<engine::ui::Notice>()->text(), HasSubstr("could not be opened"));
    const auto& links = services->operating_system()->links();
    // A refused link is recorded too, with opened false, so three presses give three entries in
    // the order they were made.
    ASSERT_EQ(links.size(), 3u);
    EXPECT_TRUE(links[0].opened) << links[0].reason;
    EXPECT_FALSE(links[1].opened);
    EXPECT_FALSE(links[2].opened);
    EXPECT_TRUE(world.script_errors().empty());
}

TEST_F(Promotion, ShareButtonSharesOnceUntilItIsDoneAndTheOsAnswerShowsIt)
{
    // The success panel's share button, pressed twice in one frame.
    ASSERT_TRUE(world.load_scene_now("DrivingAcademy"));
    frames(1);
    object("Panels/level_success").set_active(true);
    frames(1);
    const std::string click = R"({"op":"click","path":"Panels/level_success/Share"})";
    // No frame runs between the two clicks, so the first share is still under way when the second
    // arrives. The button answers both, yet one share is recorded.
    ASSERT_THAT(ask(click), HasSubstr(R"("clicked":true)"));
    ASSERT_THAT(ask(click), HasSubstr(R"("clicked":true)"));
    frames(2);
    ASSERT_EQ(services->operating_system()->shares().size(), 1u);
    ASSERT_THAT(ask(click), HasSubstr(R"("clicked":true)")); // done: it shares again
    frames(1);
    EXPECT_EQ(services->operating_system()->shares().size(), 2u);

    // The answer is JSON text, so the body's line breaks appear in it as a backslash and an n; the
    // raw strings below match those two characters literally.
    const std::string os = ask(R"({"op":"os"})");
    EXPECT_THAT(os, HasSubstr(R"("subject":"I challenge you to beat my high score in Driving Academy")"));
    EXPECT_THAT(os, HasSubstr(R"("title":"Share your high score")"));
    EXPECT_THAT(os, HasSubstr(R"(the link below. \nCheers\n\nhttps://driving-academy.example/play")"));
    // Headless there is no clipboard: the player is told sharing is not available.
    EXPECT_THAT(world.get<engine::ui::Notice>()->text(), HasSubstr("not available"));
}

TEST_F(Promotion, DirectShareClicksAndSharesAtEveryPress)
{
    load("mainMenu"); // its camera plays the click
    frames(2);
    auto& holder = world.create_object("ShareHolder");
    auto& share = holder.add_component<game::ShareApp>();
    share.subject = "Driving Academy";
    share.body = "Come and drive: https://driving-academy.example/play?ref=share&v=1";
    // Drops what was played while the menu loaded, so that the two clicks at the end belong to the
    // two presses.
    mixer.take_one_shots();
    // Unlike the panel's button, a direct call has no wait for the share before it: two calls in
    // one frame make two shares and two clicks.
    ASSERT_TRUE(call(share, "shareText"));
    ASSERT_TRUE(call(share, "shareText"));
    frames(1);
    ASSERT_EQ(services->operating_system()->shares().size(), 2u);
    EXPECT_EQ(services->operating_system()->shares()[0].fields.at("subject"), "Driving Academy");
    EXPECT_EQ(one_shots(), (std::vector<std::string> { "click", "click" }));
}

} // namespace

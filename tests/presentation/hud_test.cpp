// The academy's HUD as the player's game runs it: it waits behind the start
// panel, the speedometer follows the bus, the countdown turns red in its last
// ten seconds and back when time is added, and its text stays the countdown's
// whole seconds.
#include <cmath>

#include <gtest/gtest.h>

#include "../support/game_world.h"
#include "platform/physics/kit.h"
#include "platform/ui/icon.h"
#include "platform/ui/text.h"

namespace {

class Hud : public game_test::GameWorld {
protected:
    void start_level()
    {
        EXPECT_TRUE(store->set_int("mode", 1));
        EXPECT_TRUE(store->set_int("level_no", 1));
        load("DrivingAcademy");
        frames(1);
        ASSERT_TRUE(call(*game::GameStarter::instance, "callPanelShow"));
    }
};

TEST_F(Hud, WaitsBehindTheStartPanelInEveryAcademy)
{
    const struct {
        int mode;
        const char *key, *scene;
    } rows[] = { { 1, "level_no", "DrivingAcademy" }, { 4, "Parking_level", "MadiumDrivingAcademy" },
        { 3, "snow_level", "HardDrivingAcademy" } };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.scene);
        EXPECT_TRUE(store->set_int("mode", r.mode));
        EXPECT_TRUE(store->set_int(r.key, 1));
        load(r.scene);
        frames(2);
        const auto shown = [&](std::string_view path) { return object(path).active_in_hierarchy(); };
        EXPECT_TRUE(shown("Canvas/start_panel"));
        EXPECT_FALSE(shown("Panels/ingame_panel/PauseButton"));
        EXPECT_FALSE(shown("Panels/ingame_panel/Speed"));
        ASSERT_TRUE(call(*game::GameStarter::instance, "callPanelShow"));
        frames(1);
        EXPECT_FALSE(shown("Canvas/start_panel"));
        EXPECT_TRUE(shown("Panels/ingame_panel/PauseButton"));
        EXPECT_TRUE(shown("Panels/ingame_panel/Speed"));
        EXPECT_TRUE(shown("Panels/ingame_panel/GameTime"));
    }
}

TEST_F(Hud, TheSpeedometerShowsTheBusSpeed)
{
    start_level();
    frames(2);
    EXPECT_EQ(text_of("Panels/ingame_panel/Speed"), "0 km/h");
    world.input().drive_override = engine::DriveAxes { 1, 0, 0, false };
    seconds(3);
    const auto* bus = world.find_first<engine::physics::CarController>();
    ASSERT_NE(bus, nullptr);
    const long kmh = std::lround(std::abs(bus->speed_kmh()));
    EXPECT_GT(kmh, 5);
    // Shown after the frame's physics, so it is this frame's speed.
    EXPECT_EQ(text_of("Panels/ingame_panel/Speed"), std::to_string(kmh) + " km/h");
}

TEST_F(Hud, TheCountdownTurnsRedInItsLastTenSeconds)
{
    start_level();
    auto& timer = component<game::Timer>("Panels/ingame_panel/GameTime");
    auto& text = component<engine::ui::Text>("Panels/ingame_panel/GameTime");
    auto& clock = component<engine::ui::Icon>("Panels/ingame_panel/GameTime/Icon");
    const glm::vec4 white = text.color.vec(), orange = clock.color.vec();
    const glm::vec4 red = engine::Color { 1.0f, 77 / 255.0f, 77 / 255.0f, 1 }.vec();
    // Whole seconds, truncated: "10" still has more than ten left.
    timer.StartTime = 10.5f;
    frames(1);
    EXPECT_EQ(text.text, "10");
    EXPECT_EQ(text.color.vec(), white);
    seconds(0.6);
    EXPECT_EQ(text.text, "9");
    EXPECT_EQ(text.color.vec(), red);
    EXPECT_EQ(clock.color.vec(), red);
    timer.StartTime = 30.5f;
    frames(1);
    EXPECT_EQ(text.text, "30");
    EXPECT_EQ(text.color.vec(), white);
    EXPECT_EQ(clock.color.vec(), orange);
}

} // namespace

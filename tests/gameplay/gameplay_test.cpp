// Level set-up, start panel, countdown, level label and first-level buttons,
// driven through the academy scene of content/.
#include <gmock/gmock.h>

#include "../support/game_world.h"
#include "gameplay/GameStarter.h"
#include "gameplay/LevelController.h"
#include "gameplay/LevelHandle.h"
#include "gameplay/Timer.h"
#include "platform/ui/button.h"

namespace {

using game::GameStarter;
using game::LevelHandle;
using game::Timer;

// Shared by every suite here: play() fixes the stored level, and after one frame the tests read
// the state that the scene's own objects have set up.
class Academy : public game_test::GameWorld {
protected:
    // Stores the mode and its level, then loads the scene and runs its first frame.
    void play(int mode, const char* key, int level, const char* scene_name = "DrivingAcademy")
    {
        // The stored values must be in place before load(), because the level is chosen from them
        // during the scene's first frame.
        EXPECT_TRUE(store->set_int("mode", mode));
        // An empty key stores no level at all, which the race mode row and the level zero test
        // rely on.
        if (*key) {
            EXPECT_TRUE(store->set_int(key, level));
        }
        load(scene_name);
        frames(1);
    }
};

struct Placing {
    const char* name;
    int mode;
    const char* key;
    int level;
    const char* scene;
    // Also the index into LevelTime, so it has to be a valid entry of that table.
    int placed; // the level the set-up places (mode 2 keeps the object's)

    friend void PrintTo(const Placing& c, std::ostream* os) { *os << c.name; }
};

class LevelSetUp : public Academy, public ::testing::WithParamInterface<Placing> { };

// The figures come from the scene's own tables and the placed level, so the
// table holds whatever levels the content has.
TEST_P(LevelSetUp, PlacesTheStoredLevelAndTheBus)
{
    const Placing& c = GetParam();
    play(c.mode, c.key, c.level, c.scene);
    ASSERT_THAT(world.script_errors(), ::testing::IsEmpty());
    // Bound only after the error check, so a set-up that logged an error stops the test before the
    // instance is dereferenced.
    GameStarter& starter = *GameStarter::instance;
    EXPECT_EQ(starter.level_no, c.placed);
    ASSERT_TRUE(LevelHandle::instance);
    const LevelHandle& level = *LevelHandle::instance;
    const auto players = world.find_all_with_tag("Player");
    // Has to be an ASSERT: front() below is undefined on an empty list.
    ASSERT_EQ(players.size(), 1u);
    const auto& t = players.front()->transform();
    const auto& start = level.start_position->transform();
    EXPECT_NEAR(glm::distance(t.position(), start.position()), 0.0f, 1e-3f);
    EXPECT_NEAR(t.euler_angles().y, start.euler_angles().y, 1e-2f);
    // The table is indexed by the level number itself, not by the number minus one, so level 1
    // reads entry 1.
    const int time = starter.LevelTime[static_cast<std::size_t>(c.placed)];
    EXPECT_GT(time, 0);
    EXPECT_EQ(text_of("Canvas/start_panel/Time/Value"), std::to_string(time));
    EXPECT_EQ(text_of("Canvas/start_panel/Passengers/Value"), std::to_string(level.no_of_passengers));
    EXPECT_EQ(text_of("Canvas/start_panel/Bags/Value"), std::to_string(level.no_of_Bags));
    // The full time is still there although a frame has run: the countdown waits for the start
    // button. A whole number of seconds converts exactly, so no tolerance is needed.
    EXPECT_FLOAT_EQ(Timer::instance->StartTime, static_cast<float>(time));
    EXPECT_FALSE(object("Traffic").active_self());
    EXPECT_TRUE(object("BusMusic").active_self());
    EXPECT_FALSE(object("Canvas/callPanel").active_self());
    EXPECT_FALSE(object("Panels/ingame_panel/GameTime").active_self());
    EXPECT_FALSE(starter.fadeScreen->enabled());
}

// The row names become part of the test names, so they must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Table, LevelSetUp,
    ::testing::Values(Placing { "easy_level_1", 1, "level_no", 1, "DrivingAcademy", 1 },
        Placing { "easy_level_2", 1, "level_no", 2, "DrivingAcademy", 2 },
        Placing { "easy_last_level_plays", 1, "level_no", 25, "DrivingAcademy", 25 },
        Placing { "medium_uses_parking_level", 4, "Parking_level", 3, "MadiumDrivingAcademy", 3 },
        Placing { "hard_last_level_plays", 3, "snow_level", 15, "HardDrivingAcademy", 15 },
        // Mode 2 keeps the level set on the object (1).
        Placing { "race_mode_keeps_object_level", 2, "", 0, "DrivingAcademy", 1 }),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(Academy, LevelPastTheLastLoadsTheMainMenu)
{
    // One past level 25, the last one the table above plays.
    play(1, "level_no", 26);
    EXPECT_THAT(world.find_all_with_tag("Player"), ::testing::IsEmpty());
    // The scene change shows only after a further frame; the first one merely leaves the vehicle
    // unplaced.
    frames(1);
    EXPECT_EQ(scene(), "mainMenu");
}

TEST_F(Academy, LevelZeroIsALoggedErrorNotACrash)
{
    play(1, "", 0); // mode 1 with no "level_no" stored reads level 0, an empty entry
    EXPECT_THAT(world.find_all_with_tag("Player"), ::testing::IsEmpty());
    ASSERT_FALSE(world.script_errors().empty());
    EXPECT_THAT(
        world.script_errors().front(), ::testing::HasSubstr("GameStarter.Levels[0] on GameStarter is empty"));
    // Extra frames give a scene change time to happen, so staying in the academy sets this case
    // apart from a level past the last.
    frames(2);
    EXPECT_EQ(scene(), "DrivingAcademy");
}

TEST_F(Academy, FadeSwitchesTheImageAndItsAnimatorTogether)
{
    play(1, "level_no", 1);
    GameStarter& starter = *GameStarter::instance;
    // Looked up by its registered class name on the image's own object; the result can be null,
    // hence the assertion before its first use.
    engine::Component* animator
        = starter.fadeScreen->object().get_component(*engine::registry().find("Animator"));
    ASSERT_NE(animator, nullptr);
    EXPECT_FALSE(animator->enabled());
    ASSERT_TRUE(call(starter, "fade"));
    EXPECT_TRUE(starter.fadeScreen->enabled());
    EXPECT_TRUE(animator->enabled());
    ASSERT_TRUE(call(starter, "completefade"));
    EXPECT_FALSE(starter.fadeScreen->enabled());
    EXPECT_FALSE(animator->enabled());
}

class StartButton : public Academy, public ::testing::WithParamInterface<int> { };

TEST_P(StartButton, StartsTheLevelWithTheCallPanelHidden)
{
    play(1, "level_no", GetParam());
    // Stopped beforehand, so that a scale of 1 afterwards can only come from the call.
    world.set_time_scale(0.0f);
    ASSERT_TRUE(call(*GameStarter::instance, "callPanelShow"));
    EXPECT_EQ(world.time().scale, 1.0f);
    EXPECT_FALSE(object("Canvas/start_panel").active_self());
    EXPECT_FALSE(object("Canvas/callPanel").active_self());
    EXPECT_TRUE(object("Panels/ingame_panel").active_self());
    EXPECT_TRUE(object("Panels/ingame_panel/GameTime").active_self());
    EXPECT_TRUE(object("Canvas/LevelLabel").active_self());
    EXPECT_TRUE(game::GameManager1::is_start_game);
    EXPECT_TRUE(game::GameManager1::is_sound_playing);
    // The label is already active, but its text is read only once a frame has run with it showing.
    frames(1);
    EXPECT_EQ(text_of("Canvas/LevelLabel"), "Level " + std::to_string(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Levels, StartButton, ::testing::Values(1, 2));

// One countdown run: at 60 frames a second, 90 frames at scale 1 take 1.5 s, so 10 becomes 8.5 and
// the text reads "8". Starting from 0.9, 30 frames leave 0.4, which shows "0" without failing the
// level.
struct Count {
    const char* name;
    int mode;
    float start;
    float time_scale;
    int frames;
    const char* shown;
    bool fails;

    friend void PrintTo(const Count& c, std::ostream* os) { *os << c.name; }
};

class Countdown : public Academy, public ::testing::WithParamInterface<Count> { };

TEST_P(Countdown, CountsGameTimeAndFailsAtZero)
{
    const Count& c = GetParam();
    play(1, "level_no", 1);
    ASSERT_TRUE(call(*GameStarter::instance, "callPanelShow"));
    // Changed only after the scene is up, so all rows play the easy scene's first level and differ
    // just in the mode that the countdown finds at zero.
    ASSERT_TRUE(store->set_int("mode", c.mode));
    // Set after the start call with no frame in between, so exactly the row's frames are counted
    // from this value.
    Timer::instance->StartTime = c.start;
    world.set_time_scale(c.time_scale);
    frames(c.frames);
    EXPECT_EQ(text_of("Panels/ingame_panel/GameTime"), c.shown);
    // The level panels fail the level.
    EXPECT_EQ(object("Panels/fail_panel").active_self(), c.fails);
}

// The rows reaching zero run 40 frames, about 0.67 s, against a start of 0.5 s; the text stays at
// "0" instead of going negative.
INSTANTIATE_TEST_SUITE_P(Table, Countdown,
    ::testing::Values(Count { "one_and_a_half_seconds_truncate", 1, 10.0f, 1.0f, 90, "8", false },
        Count { "stands_still_at_scale_zero", 1, 10.0f, 0.0f, 120, "10", false },
        Count { "under_half_a_second_shows_0", 1, 0.9f, 1.0f, 30, "0", false },
        Count { "easy_fails_at_zero", 1, 0.5f, 1.0f, 40, "0", true },
        Count { "medium_fails_at_zero", 4, 0.5f, 1.0f, 40, "0", true },
        Count { "race_mode_fails_nothing", 2, 0.5f, 1.0f, 40, "0", false }),
    [](const auto& row) { return std::string(row.param.name); });

struct Buttons {
    int level;
    bool forward, backward; // interactable afterwards
};

class FirstLevelButtons : public Academy, public ::testing::WithParamInterface<Buttons> { };

TEST_P(FirstLevelButtons, GreyOutByLevel)
{
    const Buttons& c = GetParam();
    play(1, "level_no", c.level);
    // Each button gets an object of its own, so the two interactable flags can be told apart.
    auto button = [&](const char* name) -> engine::ui::Button& {
        engine::Object& o = world.create_object(name);
        return o.add_component<engine::ui::Button>();
    };
    auto& fwd = button("forward");
    auto& back = button("backward");
    auto& lc = world.create_object("levels").add_component<game::LevelController>();
    // Both references are assigned before the next frame, in which the controller sets the buttons
    // according to the stored level.
    lc.forwardbutton = fwd.object();
    lc.backwardbutton = back.object();
    frames(1);
    EXPECT_EQ(fwd.interactable, c.forward);
    EXPECT_EQ(back.interactable, c.backward);
}

// Level 1 greys out backward and level 2 forward; level 3 shows that other levels can leave both
// usable.
INSTANTIATE_TEST_SUITE_P(Table, FirstLevelButtons,
    ::testing::Values(Buttons { 1, true, false }, Buttons { 2, false, true }, Buttons { 3, true, true }));

} // namespace

// Start-up chain, privacy notice, app-open gate and the loading screen.
#include <gmock/gmock.h>

#include "../support/game_world.h"
#include "flow/LoadingProgress.h"
#include "flow/preloading.h"

namespace {

using game::Loading;

// Loads the start-up scenes and the main menu, lets game time run and checks which scene, panel or
// label results. Most timings come as table rows just before and just after a deadline, so an
// early or a late change fails one of them. The menu tests share a fixture that returns the
// loading panel still inactive, so that its fields can be set before activation starts it. The bar
// tests also switch off the panel's own progress component, leaving the fill to the asynchronous
// load.
struct Chain {
    const char* name;
    const char* start;
    int privacy; // stored before the start; -1: missing
    double accept_after; // seconds until Ok is pressed; < 0: never
    // Counted from the press of Ok when there is one, otherwise from the load of the start scene.
    double wait;
    const char* scene; // after the wait

    // GoogleTest finds this by argument-dependent lookup and prints the row's name in failures
    // instead of its raw bytes.
    friend void PrintTo(const Chain& c, std::ostream* os) { *os << c.name; }
};

class StartUpChain : public game_test::GameWorld, public ::testing::WithParamInterface<Chain> { };

TEST_P(StartUpChain, LoadsTheNextSceneOnTime)
{
    const Chain& c = GetParam();
    // A value of -1 writes nothing, which keeps a missing key distinct from a stored 0; the table
    // has rows for both.
    if (c.privacy >= 0) {
        ASSERT_TRUE(store->set_int("privacy", c.privacy));
    }
    load(c.start);
    if (c.accept_after >= 0) {
        seconds(c.accept_after);
        ASSERT_TRUE(call(component<game::preloading>("Preloader"), "Ok"));
        EXPECT_EQ(store->get_int("privacy"), 1);
    }
    seconds(c.wait);
    EXPECT_EQ(scene(), c.scene);
    EXPECT_THAT(world.script_errors(), ::testing::IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Table, StartUpChain,
    ::testing::Values(Chain { "startup_waits", "startscene", -1, -1, 6.8, "startscene" },
        Chain { "startup_then_splash", "startscene", -1, -1, 7.0, "splash" },
        Chain { "first_launch_notice_stays", "splash", -1, -1, 120.0, "splash" },
        Chain { "declined_value_is_not_accepted", "splash", 0, -1, 30.0, "splash" },
        Chain { "accepted_waits", "splash", -1, 10.0, 6.4, "splash" },
        Chain { "accepted_then_menu", "splash", -1, 10.0, 6.6, "mainMenu" },
        Chain { "later_launch_waits", "splash", 1, -1, 6.4, "splash" },
        Chain { "later_launch_then_menu", "splash", 1, -1, 6.6, "mainMenu" }),
    [](const auto& row) { return std::string(row.param.name); });

class Splash : public game_test::GameWorld { };

TEST_F(Splash, NoticeOrLoadingPanelByStoredPrivacy)
{
    load("splash");
    frames(1);
    EXPECT_TRUE(object("Canvas/privacyPanel").active_self());
    EXPECT_FALSE(object("Canvas/loadingPanel").active_self());
    ASSERT_TRUE(store->set_int("privacy", 1));
    // The scene is loaded afresh so that its start-up sees the value stored just above.
    load("splash");
    frames(1);
    EXPECT_FALSE(object("Canvas/privacyPanel").active_self());
    EXPECT_TRUE(object("Canvas/loadingPanel").active_self());
}

struct Gate {
    const char* name;
    int privacy;
    double wait;
    // One request is expected even when privacy is 0, so acceptance shows as a rise from 1 to 2
    // between 1.9 and 2.1 s.
    int app_opens; // the notice's own request included

    friend void PrintTo(const Gate& c, std::ostream* os) { *os << c.name; }
};

class AppOpenGate : public game_test::GameWorld, public ::testing::WithParamInterface<Gate> { };

TEST_P(AppOpenGate, AsksForAnAdvertTwoSecondsAfterAcceptance)
{
    const Gate& c = GetParam();
    ASSERT_TRUE(store->set_int("privacy", c.privacy));
    load("splash");
    seconds(c.wait);
    EXPECT_EQ(app_open_requests(), c.app_opens);
}

INSTANTIATE_TEST_SUITE_P(Table, AppOpenGate,
    ::testing::Values(Gate { "not_accepted_shows_nothing_more", 0, 5.0, 1 },
        Gate { "accepted_before_two_seconds", 1, 1.9, 1 }, Gate { "accepted_after_two_seconds", 1, 2.1, 2 }),
    [](const auto& row) { return std::string(row.param.name); });

// The main menu with its loading panel aimed at the first academy scene.
class MenuLoading : public game_test::GameWorld {
protected:
    Loading& open_menu_loading()
    {
        load("mainMenu");
        frames(1);
        auto& l = component<Loading>("Canvas/loading_panel");
        // The loading tests expect this index to lead to DrivingAcademy.
        l.scen_index = 4;
        return l;
    }
    // Leaves the bar to the asynchronous load alone, behind an app-open
    // gate that allows it.
    Loading& open_async_bar()
    {
        Loading& l = open_menu_loading();
        // Adding the component also provides the appOpenad::instance that ProgressBar changes
        // afterwards.
        world.create_object("AppOpen").add_component<game::appOpenad>().Sceneaload = true;
        // Left enabled, this component could move the same bar and hide what the load itself does.
        l.get_component<game::LoadingProgress>()->set_enabled(false);
        l.fill_bar->set_fill_amount(0.0f);
        l.waitTime = 3.0f;
        return l;
    }
};

struct Screen {
    const char* name;
    float wait_time;
    float time_scale; // left by a win, fail or pause panel
    double wait;
    const char* scene;

    friend void PrintTo(const Screen& c, std::ostream* os) { *os << c.name; }
};

class LoadingScreen : public MenuLoading, public ::testing::WithParamInterface<Screen> { };

TEST_P(LoadingScreen, AlwaysWaitsSixAndAHalfSeconds)
{
    const Screen& c = GetParam();
    Loading& l = open_menu_loading();
    // The rows use 1 and 3 here yet expect the same deadline, so the field must not affect the
    // wait.
    l.waitTime = c.wait_time;
    // With a scale of 0 the scene must still change by 6.6 s, which it could not if the wait ran
    // on scaled game time.
    world.set_time_scale(c.time_scale);
    l.object().set_active(true);
    seconds(c.wait);
    EXPECT_EQ(scene(), c.scene);
}

INSTANTIATE_TEST_SUITE_P(Table, LoadingScreen,
    ::testing::Values(Screen { "wait_time_1_waits", 1.0f, 1.0f, 6.4, "mainMenu" },
        Screen { "wait_time_1_loads", 1.0f, 1.0f, 6.6, "DrivingAcademy" },
        Screen { "wait_time_3_waits", 3.0f, 1.0f, 6.4, "mainMenu" },
        Screen { "wait_time_3_loads", 3.0f, 1.0f, 6.6, "DrivingAcademy" },
        Screen { "paused_game_still_loads", 3.0f, 0.0f, 6.6, "DrivingAcademy" }),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(MenuLoading, ReactivatingThePanelSchedulesNothingMore)
{
    Loading& l = open_menu_loading();
    // Taken while the panel is inactive, so the first activation accounts for the single extra
    // timer and the second must add none.
    const std::size_t before = world.pending_timers();
    l.object().set_active(true);
    frames(1);
    l.object().set_active(false);
    l.object().set_active(true);
    frames(1);
    EXPECT_EQ(world.pending_timers(), before + 1);
}

TEST_F(MenuLoading, FirstRegisteredScreenIsKept)
{
    Loading& l = open_menu_loading();
    EXPECT_EQ(Loading::instance.get(), nullptr); // its panel is still inactive
    l.object().set_active(true);
    // Copied after activation, so the copy is active as well and gets its chance to replace the
    // registered instance.
    engine::Object& other = world.instantiate(l.object());
    EXPECT_TRUE(other.active_in_hierarchy());
    EXPECT_EQ(Loading::instance.get(), &l);
}

struct Bar {
    const char* name;
    bool gate_allows;
    double wait;
    const char* label;

    friend void PrintTo(const Bar& c, std::ostream* os) { *os << c.name; }
};

class ProgressBar : public MenuLoading, public ::testing::WithParamInterface<Bar> { };

TEST_P(ProgressBar, ShowsTheFillAsAWholePercentage)
{
    const Bar& c = GetParam();
    Loading& l = open_async_bar();
    // Overrides the open gate that open_async_bar() sets up, and must come before load_scen is
    // called.
    game::appOpenad::instance->Sceneaload = c.gate_allows;
    l.object().set_active(true);
    ASSERT_TRUE(call(l, "load_scen", 0));
    // Three seconds of a six-second fill give "50 %". The closed gate is given 6.2 s, time enough
    // for an allowed load to finish, and must still show "0 %" in the menu.
    seconds(c.wait);
    EXPECT_EQ(scene(), "mainMenu");
    EXPECT_EQ(text_of("Canvas/loading_panel/Percent"), c.label);
}

INSTANTIATE_TEST_SUITE_P(Table, ProgressBar,
    ::testing::Values(Bar { "half_way_at_three_seconds", true, 3.0, "50 %" },
        Bar { "gate_closed_loads_nothing", false, 6.2, "0 %" }),
    [](const auto& row) { return std::string(row.param.name); });

// Reads a label after every frame's routines, before the frame's end.
class LabelWatch final : public engine::Behaviour {
public:
    engine::Ref<engine::ui::Text> label;
    // Borrowed, not owned: the string has to outlive every frame in which this component runs.
    std::string* seen = nullptr;

private:
    void on_late_frame() override
    {
        if (label && seen)
            *seen = label->text;
    }
};

TEST_F(MenuLoading, BarFullAfterSixSecondsThenTheSceneActivates)
{
    // The registry is shared by the whole process, so the static makes the registration happen
    // once even if the test body is repeated. The comma expression just supplies a value to
    // initialise it with.
    static const bool once = (engine::registry().add<LabelWatch>("LabelWatch"), true);
    (void)once;
    Loading& l = open_async_bar();
    std::string last_label;
    auto& watch = object("Canvas").add_component<LabelWatch>();
    watch.label = l.prctage_txt;
    // The text is copied out each frame because the menu's label can no longer be looked up once
    // DrivingAcademy has replaced the scene.
    watch.seen = &last_label;
    l.object().set_active(true);
    ASSERT_TRUE(call(l, "load_scen", 0));
    seconds(5.9);
    EXPECT_LT(l.fill_bar->fill_amount(), 1.0f);
    // Brings the total to 6.2 s, past the six-second mark; the last label copied must be the full
    // one, so the bar may not jump scenes before showing it.
    seconds(0.3);
    EXPECT_EQ(last_label, "100 %");
    EXPECT_EQ(scene(), "DrivingAcademy");
}

} // namespace

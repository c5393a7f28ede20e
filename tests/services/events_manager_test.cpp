// Every analytics operation sends exactly its named events.
#include <gmock/gmock.h>

#include "../support/game_world.h"

namespace {

using ::testing::ElementsAreArray;

// The mode is stored before the call. Operations that name a difficulty pick it from there: 1 is
// easy, 3 hard and 4 medium, while 2 sends no such event. A row without an argument calls the
// operation with an empty one.
struct Report {
    const char* name;
    const char* operation;
    std::optional<int> arg;
    int mode;
    std::vector<std::string> events;
    int enterfirst; // after the call; -1: still missing

    friend void PrintTo(const Report& c, std::ostream* os) { *os << c.name; }
};

class Reporter : public game_test::GameWorld, public ::testing::WithParamInterface<Report> {
protected:
    // The splash scene brings up the reporter, so a test must call this before it uses the
    // instance. Anything the reporter should find in the store from its start has to be written
    // earlier, as the table test does with the mode.
    game::events_manager& reporter()
    {
        load("splash");
        return *game::events_manager::instance;
    }
};

TEST_P(Reporter, SendsExactlyTheNamedEvents)
{
    const Report& c = GetParam();
    ASSERT_TRUE(store->set_int("mode", c.mode));
    auto& r = reporter();
    ASSERT_TRUE(call(r, c.operation, c.arg ? engine::Arg(*c.arg) : engine::Arg()));
    // Compares order and count as well as names, so an empty list demands silence, also from the
    // splash scene loaded just before.
    EXPECT_THAT(event_names(), ElementsAreArray(c.events));
    // The key's presence is asked first, because 0 is a real value here: going on to gameplay
    // stores 0, the start of gameplay stores 1, and the other operations must leave the key
    // missing.
    EXPECT_EQ(store->has_key("enterfirst") ? store->get_int("enterfirst") : -1, c.enterfirst);
}

using V = std::vector<std::string>;
// ModeNum goes by its argument and not by the stored mode: with mode 1 stored, argument 3 still
// reports hard. The rows with mode 2 pin that the store is written even when no event goes out.
// Pairs such as 6 and 7 for a completed level, or 1 and 0 for a failed one, mark where the
// numbered events stop.
INSTANTIATE_TEST_SUITE_P(Table, Reporter,
    ::testing::Values(Report { "play_chains_car_selection", "play_btn_event", {}, 1,
                          V { "Play_button", "CarSelection" }, -1 },
        Report { "car_selected_chains_mode_selection", "car_selected_event", 3, 1,
            V { "Car_selecion_Num_3", "ModeSelection" }, -1 },
        Report { "car_buy", "car_buy_event", 2, 1, V { "Car_buy_Num_2" }, -1 },
        Report { "car_reward_negative", "car_reward_event", -4, 1, V { "Car_rewardad_Num_-4" }, -1 },
        Report { "mode_easy", "ModeNum", 1, 1, V { "Mode_easy_slct", "LevelSelection" }, -1 },
        Report { "mode_hard", "ModeNum", 3, 1, V { "Mode_hard_slct", "LevelSelection" }, -1 },
        Report { "mode_medium", "ModeNum", 4, 1, V { "Mode_medium_slct", "LevelSelection" }, -1 },
        Report { "mode_2_only_level_selection", "ModeNum", 2, 1, V { "LevelSelection" }, -1 },
        Report { "level_select_easy_no_separator", "LevelSelectNum", 12, 1,
            V { "Level_slct_easy_Level_NO12" }, -1 },
        Report { "level_select_medium", "LevelSelectNum", 5, 4, V { "Level_slct_medium_Level_NO5" }, -1 },
        Report {
            "next_to_gameplay_hard", "nexttoGameplay", 7, 3, V { "Level_hard_next_to_gameplay_no_7" }, 0 },
        Report { "next_to_gameplay_race_writes_only", "nexttoGameplay", 7, 2, V {}, 0 },
        Report { "gameplay_start_easy", "gamePlaystart", 4, 1, V { "mode_easy_gameplay_start_4" }, 1 },
        Report { "gameplay_start_race_writes_only", "gamePlaystart", 4, 2, V {}, 1 },
        Report { "paused_medium", "gamePlayPaused", 9, 4, V { "mode_medium_gameplay_pausebtn_9" }, -1 },
        Report { "complete_hard", "levelComplete", 2, 3, V { "Level_hard_completed_2" }, -1 },
        Report { "complete_next", "CompleteNext", {}, 1, V { "CompleteNext" }, 0 },
        Report { "fail_hard_7", "levelfail", 7, 3, V { "Level_hard_failed_7" }, -1 },
        Report { "fail_race_sends_nothing", "levelfail", 7, 2, V {}, -1 },
        Report { "level_complete_6", "level_complete_event", 6, 1, V { "Level_6_completed_succefully" }, -1 },
        Report { "level_complete_7_nothing", "level_complete_event", 7, 1, V {}, -1 },
        Report { "level_failed_1", "level_Failed_event", 1, 1, V { "Level_1_Failed" }, -1 },
        Report { "level_failed_0_nothing", "level_Failed_event", 0, 1, V {}, -1 },
        Report { "level_up_standard", "level_up_event", 3, 1, V { "level_up" }, -1 }),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(Reporter, LevelUpCarriesTheStandardLevelParameter)
{
    ASSERT_TRUE(call(reporter(), "level_up_event", 3));
    // Asserted before front() is read, since front() of an empty list is undefined.
    ASSERT_EQ(services->analytics()->events().size(), 1u);
    EXPECT_EQ(
        services->analytics()->events().front().params, (engine::services::EventParams { { "level", 3 } }));
}

TEST_F(Reporter, GamePlayCustomEventHasOneNamedInteger)
{
    // No reporter is loaded here: the function needs just the world. The name passed in becomes
    // the parameter's key and the number its value, while the event itself is called GamePlay.
    game::report_gameplay(world, "M1_LevelStart", 3);
    ASSERT_EQ(services->analytics()->events().size(), 1u);
    EXPECT_EQ(services->analytics()->events().front().name, "GamePlay");
    EXPECT_EQ(services->analytics()->events().front().params,
        (engine::services::EventParams { { "M1_LevelStart", 3 } }));
}

TEST_F(Reporter, OutlivesSceneLoadsAndAnswersEverywhere)
{
    auto& r = reporter();
    // A Ref can be tested after the loads, whereas the plain reference could not tell whether its
    // object is still there.
    engine::Ref<game::events_manager> kept = r;
    load("mainMenu");
    load("DrivingAcademy");
    ASSERT_TRUE(kept);
    // The second scene must neither destroy the reporter nor put another one in its place, so the
    // instance is compared by address.
    EXPECT_EQ(game::events_manager::instance.get(), kept.get());
    EXPECT_TRUE(kept->object().active_in_hierarchy());
}

TEST_F(Reporter, AnalyticsOffSendsNothingAndStillWrites)
{
    engine::services::ServiceOptions so;
    so.analytics = false;
    so.spawn_links = false;
    // Replaced before reporter() loads the splash scene, so the scene and the call both run with
    // analytics switched off.
    world.emplace<engine::services::Services>(so); // the world's services from now on
    EXPECT_TRUE(call(reporter(), "CompleteNext"));
    // The default of -1 keeps a missing key apart from the 0 that must be written.
    EXPECT_EQ(store->get_int("enterfirst", -1), 0);
    EXPECT_TRUE(world.script_errors().empty());
}

} // namespace

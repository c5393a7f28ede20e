// A short seeded fuzz of the protocol against the composed game: each row
// starts in another scene. tools/fuzz-automation.sh runs it long.
#include <gmock/gmock.h>

#include "../support/game_world.h"
#include "automation_fuzz.h"

namespace {

struct Run {
    const char* scene;
    std::uint64_t seed;

    friend void PrintTo(const Run& r, std::ostream* os) { *os << r.scene << " seed " << r.seed; }
};

class AutomationFuzz : public game_test::GameWorld, public ::testing::WithParamInterface<Run> { };

TEST_P(AutomationFuzz, EveryLineGetsOneTruthfulAnswer)
{
    load(GetParam().scene);
    std::vector<automation_fuzz::Scene> scenes;
    for (const auto& e : world.build_table())
        scenes.push_back({ e.index, e.name });
    const auto report = automation_fuzz::run(app->protocol(), scenes, { GetParam().seed, 400, {} });
    EXPECT_THAT(report.failures, ::testing::IsEmpty());
    // The run reached both sides and read the store back.
    EXPECT_GT(report.accepted, 30);
    EXPECT_GT(report.invalid, 30);
    EXPECT_GE(report.store_checks, 5);
}

INSTANTIATE_TEST_SUITE_P(Seeds, AutomationFuzz,
    ::testing::Values(
        Run { "splash", 1 }, Run { "mainMenu", 2 }, Run { "DrivingAcademy", 3 }, Run { "ui_test", 4 }),
    [](const auto& row) { return std::string(row.param.scene) + "_" + std::to_string(row.param.seed); });

} // namespace

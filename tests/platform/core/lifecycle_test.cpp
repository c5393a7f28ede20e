// The order of lifecycle calls: scene load, activation from a callback,
// instantiation, destroy and scene unload.
#include <gmock/gmock.h>

#include "test_world.h"

namespace core_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class LifecycleTest : public TestWorld { };

TEST_F(LifecycleTest, SceneLoadRunsTreeOrderThenEveryFirstRunBeforeTheFirstFrame)
{
    load("order");
    // Sleeper is inactive: nothing yet. Off is disabled: created only.
    EXPECT_THAT(take_events(),
        ElementsAre("R1:created", "R1:active", "R1b:created", "R1b:active", "C1:created", "C1:active",
            "Off:created"));
    probe("R1").log_frames = true;
    frames(1);
    EXPECT_THAT(take_events(), ElementsAre("R1:first", "R1b:first", "C1:first", "R1:frame"));
    frames(1);
    EXPECT_THAT(take_events(), ElementsAre("R1:frame"));
}

TEST_F(LifecycleTest, DisabledBehaviourBecomesActiveWhenEnabledAndFirstRunsNextFrame)
{
    load("order");
    frames(1);
    take_events();
    Probe& off = probe("R2");
    off.set_enabled(true);
    EXPECT_THAT(take_events(), ElementsAre("Off:active"));
    frames(1);
    EXPECT_THAT(take_events(), ElementsAre("Off:first"));
    off.set_enabled(false);
    off.set_enabled(true);
    frames(1);
    EXPECT_THAT(take_events(), ElementsAre("Off:inactive", "Off:active")); // first runs once only
}

struct ActivationCase {
    const char* name;
    const char* other; // R1's `other`
    std::vector<const char*> operations;
    std::vector<std::string> expected; // during the calls
    std::vector<std::string> next_frame;

    friend void PrintTo(const ActivationCase& c, std::ostream* os) { *os << c.name; }
};

class ActivationTest : public TestWorld, public ::testing::WithParamInterface<ActivationCase> { };

// The activated object's calls run inside the activating call, before it
// goes on ("woke" is noted after set_active returns).
TEST_P(ActivationTest, RunsBeforeTheActivatingCallReturns)
{
    const ActivationCase& c = GetParam();
    load("order");
    frames(1);
    take_events();
    Probe& r1 = probe("R1");
    r1.other = object(c.other);
    for (const char* op : c.operations)
        EXPECT_TRUE(world.call(r1, op));
    EXPECT_EQ(take_events(), c.expected);
    frames(1);
    EXPECT_EQ(take_events(), c.next_frame);
}

INSTANTIATE_TEST_SUITE_P(Table, ActivationTest,
    ::testing::Values(ActivationCase { "first_activation", "R1/Sleeper", { "wake_other" },
                          { "Sleeper:created", "Sleeper:active", "R1:woke" }, { "Sleeper:first" } },
        ActivationCase { "deactivation", "R1/C1", { "sleep_other" }, { "C1:inactive", "R1:slept" }, {} },
        ActivationCase { "reactivation_creates_once", "R1/C1", { "sleep_other", "wake_other" },
            { "C1:inactive", "R1:slept", "C1:active", "R1:woke" }, {} },
        ActivationCase { "own_object_toggled_keeps_inactive_child_off", "R1", { "sleep_other", "wake_other" },
            { "R1:inactive", "R1b:inactive", "C1:inactive", "R1:slept", "R1:active", "R1b:active",
                "C1:active", "R1:woke" },
            {} }),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(LifecycleTest, InstantiateRunsCreatedAndActiveBeforeReturningAndDefersFirstRuns)
{
    load("second");
    frames(1);
    take_events();
    auto car = library->load_template("templates/car.json");
    ASSERT_TRUE(car) << car.error().message;
    EXPECT_THAT(take_events(), IsEmpty()); // a template never runs
    world.instantiate(**car);
    // Wheel is inactive in the template.
    EXPECT_THAT(take_events(), ElementsAre("Car:created", "Car:active", "Body:created", "Body:active"));
    frames(1);
    EXPECT_THAT(take_events(), ElementsAre("Car:first", "Body:first"));
}

// A copy of a running behaviour is a new behaviour: it starts and runs on its
// own, and destroying it leaves the original running.
TEST_F(LifecycleTest, CopyOfARunningObjectStartsAndRunsOnItsOwn)
{
    load("second");
    probe("S2").log_frames = true;
    frames(1);
    take_events();
    Object& copy = world.instantiate(object("S2"));
    copy.set_name("Copy");
    EXPECT_THAT(take_events(), ElementsAre("S2:created", "S2:active")); // noted before the rename
    frames(1);
    EXPECT_THAT(take_events(), ElementsAre("Copy:first", "S2:frame", "Copy:frame"));
    world.destroy(copy);
    frames(2);
    EXPECT_THAT(
        take_events(), ElementsAre("S2:frame", "Copy:frame", "Copy:inactive", "Copy:destroyed", "S2:frame"));
}

TEST_F(LifecycleTest, DestroyIsDeferredToTheEndOfTheFrame)
{
    load("order");
    frames(1);
    take_events();
    probe("R1").log_frames = true;
    Ref<Object> r1(object("R1"));
    world.destroy(*r1);
    EXPECT_TRUE(r1 && r1->active_in_hierarchy());
    EXPECT_THAT(take_events(), IsEmpty());
    frames(1);
    // Its frame still runs; then everything below it goes inactive, then is
    // destroyed. Sleeper was never created, so it gets neither.
    EXPECT_THAT(take_events(),
        ElementsAre("R1:frame", "R1:inactive", "R1b:inactive", "C1:inactive", "R1:destroyed", "R1b:destroyed",
            "C1:destroyed"));
    EXPECT_FALSE(r1);
    EXPECT_EQ(world.find("R1/C1"), nullptr);
}

TEST_F(LifecycleTest, DelayedDestroyWaitsInGameTime)
{
    load("second");
    frames(1);
    Ref<Object> s2(object("S2"));
    world.destroy(*s2, 0.5f);
    frames(29);
    EXPECT_TRUE(s2);
    world.set_time_scale(0.0f);
    frames(60);
    EXPECT_TRUE(s2);
    world.set_time_scale(1.0f);
    frames(1);
    EXPECT_FALSE(s2);
}

TEST_F(LifecycleTest, SceneUnloadDeactivatesThenDestroysEveryCreatedBehaviour)
{
    load("order");
    frames(1);
    take_events();
    ASSERT_TRUE(world.load_scene("second"));
    frames(1);
    EXPECT_THAT(take_events(),
        ElementsAre("R1:inactive", "R1b:inactive", "C1:inactive", "R1:destroyed", "R1b:destroyed",
            "C1:destroyed", "Off:destroyed", "S2:created", "S2:active"));
    frames(1);
    EXPECT_THAT(take_events(), ElementsAre("S2:first"));
}

} // namespace
} // namespace core_test

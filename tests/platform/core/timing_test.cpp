// Timed callbacks and routines against the time scale and the owner's fate.
#include <gmock/gmock.h>

#include "test_world.h"

namespace core_test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// What a row sets going at the start: a named operation through invoke, or a routine that awaits
// one of the four kinds of wait.
enum class Start { Timer, GameWait, RealWait, NextFrame, NextStep };
// What happens to S2 between the start and the first counted frame. Disable switches off the Probe
// alone, Deactivate its whole object. The table shows that the two differ for routines, which go
// on in the first case and end in the second, while a timer outlasts both.
enum class Then { Nothing, Disable, Deactivate, Destroy };

struct TimingCase {
    const char* name;
    Start start;
    float time_scale;
    Then then;
    int frames; // at 1/60 s
    bool fired;
    // A row with fired false and 1 here is still waiting, while fired false and 0 means that the
    // timer or routine was dropped.
    std::size_t pending; // timers and routines left afterwards

    // gtest finds this by argument lookup and prints the row's name in failures instead of its raw
    // bytes.
    friend void PrintTo(const TimingCase& c, std::ostream* os) { *os << c.name; }
};

class TimingTest : public TestWorld, public ::testing::WithParamInterface<TimingCase> { };

// Starts one timer or wait on S2, changes S2's state, runs the row's number of frames, then checks
// whether the ping came and what is left pending.
TEST_P(TimingTest, FiresWhenDue)
{
    const TimingCase& c = GetParam();
    load("second");
    frames(1);
    Probe& p = probe("S2");
    // Set after the set-up frame, so that frame ran at the world's initial scale and the row's
    // scale covers the whole delay.
    world.set_time_scale(c.time_scale);
    switch (c.start) {
    case Start::Timer:
        p.run_later("ping", 0.5f);
        break;
    case Start::GameWait:
        p.run(note_after(wait_seconds(0.5), "S2:ping"));
        break;
    case Start::RealWait:
        p.run(note_after(wait_real_seconds(0.5), "S2:ping"));
        break;
    case Start::NextFrame:
        p.run(note_after(next_frame(), "S2:ping"));
        break;
    case Start::NextStep:
        p.run(note_after(next_step(), "S2:ping"));
        break;
    }
    switch (c.then) {
    case Then::Nothing:
        break;
    case Then::Disable:
        p.set_enabled(false);
        break;
    case Then::Deactivate:
        object("S2").set_active(false);
        break;
    case Then::Destroy:
        world.destroy(object("S2"));
        break;
    }
    // Drops the notes of set-up and of the state change. A ping that fired at once, without
    // waiting, would be lost here too, and a row expecting it would then fail.
    take_events();
    frames(c.frames);
    // An exact count, so a callback that fires twice fails the row as well.
    EXPECT_EQ(std::count(events().begin(), events().end(), "S2:ping"), c.fired ? 1 : 0);
    // Timers and routines are counted apart by the world. The sum lets one column serve both kinds
    // of start.
    EXPECT_EQ(world.pending_timers() + world.running_routines(), c.pending);
    EXPECT_THAT(world.script_errors(), IsEmpty());
}

// 30 frames of 1/60 s make the 0.5 s; the set-up frame left 1/60 s towards
// the next physics step (0.02 s).
INSTANTIATE_TEST_SUITE_P(Table, TimingTest,
    ::testing::Values(TimingCase { "timer_due", Start::Timer, 1, Then::Nothing, 30, true, 0 },
        TimingCase { "timer_not_before", Start::Timer, 1, Then::Nothing, 29, false, 1 },
        TimingCase { "timer_frozen_at_scale_zero", Start::Timer, 0, Then::Nothing, 120, false, 1 },
        TimingCase { "timer_runs_while_disabled", Start::Timer, 1, Then::Disable, 30, true, 0 },
        TimingCase { "timer_runs_while_inactive", Start::Timer, 1, Then::Deactivate, 30, true, 0 },
        TimingCase { "timer_dropped_on_destroy", Start::Timer, 1, Then::Destroy, 60, false, 0 },
        TimingCase { "wait_due", Start::GameWait, 1, Then::Nothing, 30, true, 0 },
        TimingCase { "wait_not_before", Start::GameWait, 1, Then::Nothing, 29, false, 1 },
        TimingCase { "wait_frozen_at_scale_zero", Start::GameWait, 0, Then::Nothing, 120, false, 1 },
        TimingCase { "wait_goes_on_while_disabled", Start::GameWait, 1, Then::Disable, 30, true, 0 },
        TimingCase { "wait_ends_on_deactivate", Start::GameWait, 1, Then::Deactivate, 60, false, 0 },
        TimingCase {
            "wait_ends_on_deactivate_while_paused", Start::GameWait, 0, Then::Deactivate, 1, false, 0 },
        TimingCase { "wait_ends_on_destroy", Start::GameWait, 1, Then::Destroy, 60, false, 0 },
        TimingCase { "real_wait_runs_at_scale_zero", Start::RealWait, 0, Then::Nothing, 30, true, 0 },
        TimingCase { "real_wait_not_before", Start::RealWait, 0, Then::Nothing, 29, false, 1 },
        TimingCase { "next_frame", Start::NextFrame, 1, Then::Nothing, 1, true, 0 },
        TimingCase { "next_frame_at_scale_zero", Start::NextFrame, 0, Then::Nothing, 1, true, 0 },
        TimingCase { "next_step", Start::NextStep, 1, Then::Nothing, 1, true, 0 },
        TimingCase { "no_step_at_scale_zero", Start::NextStep, 0, Then::Nothing, 60, false, 1 }),
    [](const auto& row) { return std::string(row.param.name); });

// Starts each test with S2 already past its first frame and an empty event record.
class RoutineTest : public TestWorld {
protected:
    RoutineTest()
    {
        load("second");
        frames(1);
        take_events();
        p = &probe("S2");
    }
    Probe* p = nullptr;
};

// The condition is true when the routine starts, yet it is not tested then: checks stays 0. Three
// frames with it false make 3 checks, the frame that finds it true makes the fourth, and after
// that it is not called again.
TEST_F(RoutineTest, WaitUntilTestsOncePerFrameFromTheNextFrame)
{
    int checks = 0;
    bool ready = true;
    // The lambda holds checks and ready by reference, so both must live until the routine has
    // finished, which it does within this body.
    p->run(note_after(wait_until([&] {
        ++checks;
        return ready;
    }),
        "done"));
    EXPECT_EQ(checks, 0);
    ready = false;
    frames(3);
    EXPECT_EQ(checks, 3);
    EXPECT_THAT(events(), IsEmpty());
    ready = true;
    frames(1);
    EXPECT_EQ(checks, 4);
    EXPECT_THAT(take_events(), ElementsAre("done"));
    frames(1);
    EXPECT_EQ(checks, 4);
}

// The refused routine is dropped, not parked: making the object active again does not bring it
// back.
TEST_F(RoutineTest, StartedOnAnInactiveObjectIsAScriptError)
{
    object("S2").set_active(false);
    p->run(note_after(next_frame(), "done"));
    ASSERT_EQ(world.script_errors().size(), 1u);
    EXPECT_THAT(world.script_errors()[0], HasSubstr("'S2'"));
    EXPECT_THAT(world.script_errors()[0], HasSubstr("start routine"));
    object("S2").set_active(true);
    frames(2);
    EXPECT_THAT(events(), Not(Contains("done")));
    EXPECT_EQ(world.running_routines(), 0u);
}

TEST_F(RoutineTest, ThrowingRoutineIsLoggedAndOthersGoOn)
{
    // The lambda has no captures on purpose. The closure dies at the end of this statement while
    // the coroutine is still suspended, so a capture read after the co_await would dangle.
    p->run([]() -> Routine {
        co_await next_frame();
        throw std::runtime_error("routine fault");
    }());
    // Started second and due in the same frame, so it shows that the throw does not stop the
    // routines that follow.
    p->run(note_after(next_frame(), "other"));
    frames(1);
    ASSERT_EQ(world.script_errors().size(), 1u);
    EXPECT_THAT(world.script_errors()[0], HasSubstr("routine fault"));
    EXPECT_THAT(take_events(), ElementsAre("other"));
    EXPECT_EQ(world.running_routines(), 0u);
}

// Scheduling the same operation twice gives two calls, as the second request does not replace the
// first.
TEST_F(RoutineTest, EveryScheduleRunsAndUnknownNamesAreScriptErrors)
{
    p->run_later("ping", 0.1f);
    p->run_later("ping", 0.1f);
    p->run_later("no_such_operation", 0.1f);
    ASSERT_EQ(world.script_errors().size(), 1u); // at schedule time
    EXPECT_THAT(world.script_errors()[0], HasSubstr("no_such_operation"));
    // Six frames of 1/60 s make up the 0.1 s delay.
    frames(6);
    EXPECT_THAT(events(), Contains("S2:ping").Times(2));
}

} // namespace
} // namespace core_test

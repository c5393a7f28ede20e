// Weak handles, reference remapping, the error boundary and scene loads.
#include <gmock/gmock.h>

#include "test_world.h"

namespace core_test {
namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

class WorldTest : public TestWorld { };

// Destruction takes effect at the end of the frame, so the handles still read as set right after
// destroy. The new objects and Probes are then made to take over freed storage, and the old
// handles must not come to point at them.
TEST_F(WorldTest, HandlesReadEmptyAfterDestroyEvenWhenTheSlotIsReused)
{
    load("second");
    Ref<Object> o(object("S2"));
    Ref<Probe> p(probe("S2"));
    // Typed to the base class, so it checks that a converted handle goes empty along with the one
    // it was made from.
    Ref<Component> c(p);
    world.destroy(*o);
    EXPECT_TRUE(o && p && c); // until the end of the frame
    frames(1);
    for (int i = 0; i < 8; ++i)
        world.create_object("new").add_component<Probe>();
    EXPECT_FALSE(o);
    EXPECT_FALSE(p);
    EXPECT_FALSE(c);
    // Using an empty handle throws a ScriptError, which callers can catch, instead of reading
    // through a null pointer.
    EXPECT_THROW((void)o->name(), ScriptError);
}

// Instantiates one template twice. References to objects within the template must lead to the
// matching object of the same copy, and those that lead elsewhere must stay as they are.
TEST_F(WorldTest, TemplateReferencesPointIntoEachCopy)
{
    load("second");
    auto car = library->load_template("templates/car.json");
    auto cone = library->load_template("templates/cone.json");
    ASSERT_TRUE(car && cone);
    Object& a = world.instantiate(**car);
    Object& b = world.instantiate(**car);
    for (Object* copy : { &a, &b }) {
        SCOPED_TRACE(copy == &a ? "first copy" : "second copy");
        Probe& p = *copy->get_component<Probe>();
        Object* body = copy->find_child("Body");
        EXPECT_EQ(p.other.get(), copy->find_child("Wheel"));
        EXPECT_EQ(p.peer.get(), body->get_component<Probe>());
        ASSERT_EQ(p.targets.size(), 3u);
        EXPECT_EQ(p.targets[0].get(), body);
        // An empty entry keeps its place in the list, so the entry after it stays at index 2.
        EXPECT_FALSE(p.targets[1]);
        EXPECT_EQ(p.targets[2].get(), *cone); // outside the template: unchanged
        ASSERT_EQ(p.clicks.size(), 1u);
        EXPECT_EQ(p.clicks[0].target.get(), body);
    }
    // Running the first copy's binding changes the count on that copy's Body alone. The second
    // copy and the template itself still read 0, so no target is shared between them.
    invoke_bindings(world, a.get_component<Probe>()->clicks);
    EXPECT_EQ(a.find_child("Body")->get_component<Probe>()->count, 7);
    EXPECT_EQ(b.find_child("Body")->get_component<Probe>()->count, 0);
    EXPECT_EQ((*car)->find_child("Body")->get_component<Probe>()->count, 0);
}

// The same remapping, with a live object of the running scene as the source: Part lies under Rig
// and is remapped, Anchor lies outside it and is kept.
TEST_F(WorldTest, CopyOfALiveTreeKeepsReferencesThatLeaveIt)
{
    load("rig");
    Object& copy = world.instantiate(object("Rig"));
    Probe& p = *copy.get_component<Probe>();
    Object* part = copy.find_child("Part");
    Object* anchor = &object("Anchor");
    // Makes sure that the copy has a Part of its own. If both were the same object, the checks
    // below could not tell a remapped reference from a kept one.
    ASSERT_NE(part, world.find("Rig/Part"));
    EXPECT_EQ(p.other.get(), anchor);
    EXPECT_EQ(p.peer.get(), part->get_component<Probe>());
    EXPECT_EQ(p.targets[0].get(), part);
    EXPECT_EQ(p.targets[2].get(), anchor);
    EXPECT_EQ(p.clicks[0].target.get(), part);
}

struct FaultCase {
    const char* name;
    Probe::Fault fault;
    // A part of the expected script error. It is matched as a substring, next to the scene, object
    // path, class and callback.
    const char* message;

    friend void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }
};

class ErrorBoundaryTest : public TestWorld, public ::testing::WithParamInterface<FaultCase> { };

// Breaks one Probe's frame callback and runs two frames. Each frame must yield one error for
// Broken and one normal call for Healthy.
TEST_P(ErrorBoundaryTest, FaultEndsThatCallbackOnlyAndNamesWhereItHappened)
{
    const FaultCase& c = GetParam();
    load("errors");
    frames(1);
    take_events();
    // Set from code and after the first frame, so creation and start run without a fault. Three of
    // the faults have no name in the class's reflected enumeration, so scene data could not name
    // them.
    probe("Group/Broken").fault = c.fault;
    frames(2);
    // Broken's callback ends at the fault (its "frame" note comes after it);
    // the next behaviour runs, and Broken is called again next frame.
    EXPECT_THAT(take_events(), ElementsAre("Healthy:frame", "Healthy:frame"));
    ASSERT_EQ(world.script_errors().size(), 2u);
    EXPECT_THAT(world.script_errors()[0],
        AllOf(HasSubstr("scene 'errors'"), HasSubstr("'Group/Broken'"), HasSubstr("Probe"),
            HasSubstr("every frame"), HasSubstr(c.message)));
    // The same text goes to the log under the core module, not just to the script_errors list.
    EXPECT_THAT(core_log(), Contains(world.script_errors()[0]));
}

// The rows differ in how far the empty reference can be traced: a field gives class, field and
// object path, a list entry adds its index, a static field has no object to name, and a local copy
// leaves just the general message. The last row reads items[5] from a list of 2.
INSTANTIATE_TEST_SUITE_P(Table, ErrorBoundaryTest,
    ::testing::Values(FaultCase { "exception", Probe::Fault::Throw, "boom" },
        FaultCase { "empty_field", Probe::Fault::EmptyRef,
            "Probe.peer on Group/Broken is empty (its target is missing or was destroyed)" },
        FaultCase {
            "empty_list_entry", Probe::Fault::EmptyEntry, "Probe.targets[1] on Group/Broken is empty" },
        FaultCase { "empty_static", Probe::Fault::EmptyStatic, "static Probe.leader is empty" },
        FaultCase { "empty_reference_not_a_field", Probe::Fault::EmptyCopy,
            "): empty reference used (its target is missing or was destroyed)" },
        FaultCase { "index_outside_list", Probe::Fault::BadIndex, "index 5 outside a table of 2 entries" }),
    [](const auto& row) { return std::string(row.param.name); });

// A coroutine copies its parameters, but here that is just the reference, so the Probe must still
// exist when the routine resumes. The read of the empty peer then throws inside the routine, not
// in a callback of the Probe.
Routine read_peer_next_frame(Probe& p)
{
    co_await next_frame();
    p.count = p.peer->count;
}

// Operations and routines end at their own boundaries; the field is named there too.
TEST_F(WorldTest, EmptyFieldIsNamedWhateverCallbackUsedIt)
{
    load("second");
    Probe& p = probe("S2");
    // The operation throws inside call, which reports it as a script error and returns false. This
    // is the first error. The second comes from the routine, once the frames below resume it.
    EXPECT_FALSE(world.call(p, "wake_other"));
    p.run(read_peer_next_frame(p));
    frames(2);
    ASSERT_EQ(world.script_errors().size(), 2u);
    EXPECT_THAT(
        world.script_errors()[0], AllOf(HasSubstr("wake_other"), HasSubstr("Probe.other on S2 is empty")));
    EXPECT_THAT(
        world.script_errors()[1], AllOf(HasSubstr("routine"), HasSubstr("Probe.peer on S2 is empty")));
}

// The text "12" is converted to the int that set_count takes. Text that is no whole number, a
// lacking argument and an unknown name each return false and add one error, and the count stays at
// 12, so none of the refused calls reached the operation.
TEST_F(WorldTest, OperationCalledWithTheWrongArgumentIsAScriptError)
{
    load("second");
    Probe& p = probe("S2");
    EXPECT_TRUE(world.call(p, "set_count", Arg("12")));
    EXPECT_FALSE(world.call(p, "set_count", Arg("twelve")));
    EXPECT_FALSE(world.call(p, "set_count"));
    EXPECT_FALSE(world.call(p, "no_such_operation"));
    EXPECT_EQ(p.count, 12);
    ASSERT_EQ(world.script_errors().size(), 3u);
    EXPECT_THAT(world.script_errors()[0], AllOf(HasSubstr("set_count"), HasSubstr("not a whole number")));
}

// ---- scenes ----

struct LoadCase {
    const char* name;
    int index; // used when by_name is null
    const char* by_name;
    // What load_scene returns at once, before any scene has changed.
    bool accepted;
    const char* running; // after the frame
    // The running scene's place in the build table: in these rows "order" is 0 and "second" is 2.
    int running_index;

    friend void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }
};

class SceneLoadTest : public TestWorld, public ::testing::WithParamInterface<LoadCase> { };

// A load request is accepted or refused straight away, but the active scene stays the same until
// the next frame has run.
TEST_P(SceneLoadTest, TakesEffectAtTheEndOfTheFrame)
{
    const LoadCase& c = GetParam();
    load("order");
    frames(1);
    const bool accepted
        = c.by_name ? world.load_scene(std::string_view(c.by_name)) : world.load_scene(c.index);
    EXPECT_EQ(accepted, c.accepted);
    EXPECT_EQ(world.active_scene().name, "order");
    frames(1);
    EXPECT_EQ(world.active_scene().name, c.running);
    EXPECT_EQ(world.active_scene().index, c.running_index);
    if (!c.accepted) {
        // The log line must name what was asked for, the scene name or the index as text, and say
        // which scene goes on.
        const std::string key = c.by_name ? c.by_name : std::to_string(c.index);
        EXPECT_THAT(core_log(), Contains(AllOf(HasSubstr(key), HasSubstr("'order' runs on"))));
    }
}

// Rows that load by name carry an unused index of 0. A refused request leaves "order" running,
// whether the index is too large, negative, or the name unknown.
INSTANTIATE_TEST_SUITE_P(Table, SceneLoadTest,
    ::testing::Values(LoadCase { "by_index", 2, nullptr, true, "second", 2 },
        LoadCase { "by_name", 0, "second", true, "second", 2 },
        LoadCase { "reload_by_name", 0, "order", true, "order", 0 },
        LoadCase { "unknown_index", 99, nullptr, false, "order", 0 },
        LoadCase { "negative_index", -1, nullptr, false, "order", 0 },
        LoadCase { "unknown_name", 0, "nowhere", false, "order", 0 }),
    [](const auto& row) { return std::string(row.param.name); });

// Tries the broken scene both ways. The immediate load returns the error with file and line. The
// queued one is accepted, because the request does not yet report the bad content, and fails
// during the frame, where the log tells of it.
TEST_F(WorldTest, SceneThatFailsToLoadLeavesTheRunningOneAlone)
{
    load("second");
    probe("S2").log_frames = true;
    frames(1);
    take_events();
    auto now = world.load_scene_now("broken");
    ASSERT_FALSE(now);
    EXPECT_THAT(now.error().message, HasSubstr("scenes/broken.json:3: B: type: unknown class 'NoSuchClass'"));
    ASSERT_TRUE(world.load_scene("broken"));
    frames(1);
    EXPECT_EQ(world.active_scene().name, "second");
    EXPECT_THAT(core_log(), Contains(AllOf(HasSubstr("NoSuchClass"), HasSubstr("'second' runs on"))));
    frames(1);
    // Nothing of the broken scene ran, and S2 was never unloaded.
    EXPECT_THAT(take_events(), ElementsAre("S2:frame", "S2:frame"));
}

// With activation held back, the load stops at 0.9 and the old scene goes on getting its frames.
// Once it is allowed, one frame is enough to switch scenes and finish the operation.
TEST_F(WorldTest, AsyncLoadHoldsAtNinetyPercentUntilActivationIsAllowed)
{
    load("order");
    probe("R1").log_frames = true;
    frames(1);
    auto op = world.load_scene_async("second");
    // Must be cleared before the next frame runs, or the load might activate in it.
    op->allow_activation = false;
    take_events();
    frames(3);
    EXPECT_FLOAT_EQ(op->progress, 0.9f);
    EXPECT_FALSE(op->done);
    EXPECT_EQ(world.active_scene().name, "order");
    EXPECT_THAT(take_events(), ElementsAre("R1:frame", "R1:frame", "R1:frame")); // the old scene runs on
    op->allow_activation = true;
    frames(1);
    EXPECT_TRUE(op->done);
    EXPECT_FLOAT_EQ(op->progress, 1.0f);
    EXPECT_EQ(world.active_scene().name, "second");
    EXPECT_THAT(take_events(), Contains("S2:active"));
}

// An unknown name fails at the call itself, a scene with bad content just once frames have run. A
// failed load leaves done false, so code that waits for the end must look at failed too.
TEST_F(WorldTest, AsyncLoadFailuresLeaveTheRunningScene)
{
    load("second");
    auto unknown = world.load_scene_async("nowhere");
    EXPECT_TRUE(unknown->failed);
    auto broken = world.load_scene_async("broken");
    frames(2);
    EXPECT_TRUE(broken->failed);
    EXPECT_FALSE(broken->done);
    EXPECT_EQ(world.active_scene().name, "second");
    EXPECT_TRUE(world.find("S2"));
}

TEST_F(WorldTest, KeptObjectSurvivesALoadAndHandlesToTheRestReadEmpty)
{
    load("order");
    frames(1);
    probe("R1").log_frames = true;
    Ref<Object> kept(object("R1/C1")); // keeping a child keeps its root
    Ref<Probe> kept_probe(probe("R1"));
    Ref<Object> gone(object("R2"));
    world.keep_on_load(*kept);
    ASSERT_TRUE(world.load_scene("second"));
    // The load happens at the end of this frame. R2 goes with the old scene and its handle reads
    // empty, while R1 and its child keep their identity, so the old handles still lead to them.
    frames(1);
    take_events();
    EXPECT_TRUE(kept && kept_probe);
    EXPECT_FALSE(gone);
    EXPECT_EQ(world.find("R1/C1"), kept.get());
    frames(1);
    EXPECT_THAT(take_events(), ElementsAre("S2:first", "R1:frame")); // it runs on
    // Being kept lasts beyond one load: R1 also survives the next one, without a second
    // keep_on_load call.
    ASSERT_TRUE(world.load_scene("order"));
    frames(1);
    EXPECT_THAT(take_events(), Not(Contains("R1:destroyed")));
    EXPECT_TRUE(kept);
}

// A Probe with keep_on_load set asks for its object to be kept from within on_awake, while the
// load is still creating the scene's other objects. K3, created after K2, must still get its
// created and active calls, and only K2 of the two outlives the next load.
TEST_F(WorldTest, ARootKeptWhileItIsCreatedLeavesTheRestOfTheLoadIntact)
{
    load("keeper");
    EXPECT_THAT(take_events(),
        ElementsAre("K1:created", "K1:active", "K2:created", "K2:active", "K3:created", "K3:active"));
    ASSERT_TRUE(world.load_scene("second"));
    frames(1);
    EXPECT_TRUE(world.find("K2"));
    EXPECT_FALSE(world.find("K3"));
}

} // namespace
} // namespace core_test

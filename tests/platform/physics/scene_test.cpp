// tests/platform/physics/scene_test.cpp
// Bodies, colliders and contact hooks inside a World.
#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>
#include <vector>

#include <gmock/gmock.h>

#include "scene_fixture.h"

namespace physics_scene_test {
namespace {

using ::testing::HasSubstr;

// The returned reference lets the builders below set fields while the object is still inactive,
// before start() activates it.
template <class T> T& add(Object& o)
{
    return o.add_component<T>();
}

// The zone has no rigid body, so its counterpart logs it with "-" as the body. Its own ContactLog
// records the other half of each contact.
Object& trigger_zone(SceneTest& t, const char* name, Vec3 at, Vec3 size)
{
    Object& z = t.make(name, at);
    auto& box = add<BoxCollider>(z);
    box.size = size;
    box.isTrigger = true;
    add<ContactLog>(z);
    return z;
}

Object& ground(SceneTest& t)
{
    // The box is 1 m high and centred at -0.5, which puts its top face at y = 0. Heights in the
    // tests below are measured from there.
    Object& g = t.make("Ground", { 0, -0.5f, 0 });
    add<BoxCollider>(g).size = { 40, 1, 40 };
    add<ContactLog>(g);
    return g;
}

// The tag becomes part of the logged key, as in "trigger enter Ball Player Ball". Without gravity
// the ball stays where it was made, which the tests use to keep it inside a zone.
Object& ball(SceneTest& t, Vec3 at, bool gravity = true)
{
    Object& b = t.make("Ball", at);
    b.set_tag("Player");
    add<RigidBody>(b).set_use_gravity(gravity);
    add<SphereCollider>(b);
    add<ContactLog>(b);
    return b;
}

// Negative, so it can't be mistaken for a real count. It is for stays, whose exact number depends
// on how long bodies fall or settle.
constexpr int any = -1; // at least once

// One row of the table: build makes the inactive objects, actions interfere at chosen steps, and
// expect is the full log that must result after the given number of steps.
struct ContactCase {
    const char* name;
    std::function<void(SceneTest&)> build;
    // Steps count from 0, so an action at 50 runs after 50 finished steps and before the 51st.
    std::vector<std::pair<int, std::function<void(SceneTest&)>>> actions; // before that step
    int steps;
    // Per receiving object, every hook it got and how often; objects not
    // listed get nothing.
    std::map<std::string, std::map<std::string, int>> expect;

    // googletest finds this by argument lookup and prints the row's name in failures instead of
    // the raw bytes of the struct.
    friend void PrintTo(const ContactCase& c, std::ostream* os) { *os << c.name; }
};

class ContactTable : public SceneTest, public ::testing::WithParamInterface<ContactCase> { };

// Compares the log with the table in both directions: first that nothing unlisted was heard, then
// that each listed hook came as often as expected. An unexpected exit therefore fails a row that
// merely leaves it out.
TEST_P(ContactTable, HooksFollowTheRules)
{
    const ContactCase& c = GetParam();
    // Building comes before start(), because objects are made inactive and get their components
    // and settings first.
    c.build(*this);
    start();
    for (int step = 0; step < c.steps; ++step) {
        for (const auto& [at, action] : c.actions)
            if (at == step)
                action(*this);
        frames();
    }
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(world.script_errors().empty()) << world.script_errors().front();
    for (const auto& [receiver, hooks] : contacts()) {
        const auto want = c.expect.find(receiver);
        if (want == c.expect.end()) {
            // begin() is valid here because note_contact() creates a receiver's entry only while
            // counting a hook, so the inner map has at least one element.
            ADD_FAILURE() << receiver << " got " << hooks.begin()->first;
            continue;
        }
        for (const auto& [hook, n] : hooks)
            EXPECT_TRUE(want->second.count(hook)) << receiver << " got unexpected " << hook << " x" << n;
    }
    // This pass has to come second: its lookups insert missing receivers and hooks with a count of
    // 0, which the pass above would report as unexpected.
    for (const auto& [receiver, hooks] : c.expect)
        for (const auto& [hook, n] : hooks) {
            // A hook that was not heard reads as 0, so it fails both the exact count and the "at
            // least once" check.
            const int got = contacts()[receiver][hook];
            if (n == any)
                EXPECT_GE(got, 1) << receiver << ": " << hook;
            else
                EXPECT_EQ(got, n) << receiver << ": " << hook;
        }
}

// Row names end up in the test names through the generator at the end, so they have to be unique
// and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, ContactTable,
    ::testing::Values(
        ContactCase { "falls_through_a_trigger",
            [](SceneTest& s) {
                // The zone spans y 1.5 to 2.5 and the ball starts above it. With no ground in this
                // scene the ball falls right through, giving one enter and one exit.
                trigger_zone(s, "Zone", { 0, 2, 0 }, { 6, 1, 6 });
                ball(s, { 0, 6, 0 });
            },
            {}, 100,
            { { "Zone",
                  { { "trigger enter Ball Player Ball", 1 }, { "trigger stay Ball Player Ball", any },
                      { "trigger exit Ball Player Ball", 1 } } },
                { "Ball",
                    { { "trigger enter Zone Untagged -", 1 }, { "trigger stay Zone Untagged -", any },
                        { "trigger exit Zone Untagged -", 1 } } } } },
        // The child's trigger belongs to the parent's body: the parent's
        // object hears it too, and the ground sees the body it belongs to.
        ContactCase { "trigger_on_a_child_collider",
            [](SceneTest& s) {
                ground(s);
                Object& cart = s.make("Cart", { 0, 3, 0 });
                add<RigidBody>(cart);
                add<BoxCollider>(cart);
                add<ContactLog>(cart);
                // Positions are in world space even with a parent, so the feeler hangs 0.6 m below
                // the cart's centre. With radius 0.3 it reaches down to y 2.1 and touches the
                // ground before the cart does. It still overlaps the ground once the cart rests,
                // so no trigger exit is expected.
                Object& feeler = s.make("Feeler", { 0, 2.4f, 0 }, &cart);
                auto& sphere = add<SphereCollider>(feeler);
                sphere.radius = 0.3f;
                sphere.isTrigger = true;
                add<ContactLog>(feeler);
            },
            {}, 100,
            { { "Feeler",
                  { { "trigger enter Ground Untagged -", 1 }, { "trigger stay Ground Untagged -", any } } },
                { "Cart",
                    { { "trigger enter Ground Untagged -", 1 }, { "trigger stay Ground Untagged -", any },
                        { "collision enter Ground Untagged -", 1 } } },
                { "Ground",
                    { { "trigger enter Feeler Untagged Cart", 1 },
                        { "trigger stay Feeler Untagged Cart", any },
                        { "collision enter Cart Untagged Cart", 1 } } } } },
        ContactCase { "kinematic_body_moved_through_a_trigger",
            [](SceneTest& s) {
                // The zone covers x 4 to 6, in the middle of the path from A at 0 to B at 10. The
                // mover has to be out on the far side before the 100 steps end.
                trigger_zone(s, "Zone", { 5, 0, 0 }, { 2, 2, 2 });
                Object& a = s.make("A", { 0, 0, 0 });
                Object& b = s.make("B", { 10, 0, 0 });
                Object& mover = s.make("Mover", { 0, 0, 0 });
                // The mover is driven by its follower, not by forces, yet its body is enough for
                // the static zone to report it. It carries no ContactLog, so only the zone has a
                // row.
                add<RigidBody>(mover).set_kinematic(true);
                add<BoxCollider>(mover);
                auto& f = add<WaypointFollower>(mover);
                f.waypoints = { Ref<Object>(a), Ref<Object>(b) };
                // With a loop the mover would turn back and could enter the zone a second time,
                // breaking the single enter and exit.
                f.loop = false;
            },
            {}, 100,
            { { "Zone",
                { { "trigger enter Mover Untagged Mover", 1 }, { "trigger stay Mover Untagged Mover", any },
                    { "trigger exit Mover Untagged Mover", 1 } } } } },
        ContactCase { "static_with_static_gives_nothing",
            [](SceneTest& s) {
                // The block lies well inside the zone, but neither has a rigid body. The empty
                // table makes any hook at all a failure.
                trigger_zone(s, "Zone", { 0, 0, 0 }, { 4, 4, 4 });
                Object& block = s.make("Block", { 0.5f, 0, 0 });
                add<BoxCollider>(block);
                add<ContactLog>(block);
            },
            {}, 20, {} },
        ContactCase { "box_lifted_off_the_ground_exits",
            [](SceneTest& s) {
                ground(s);
                Object& box = s.make("Box", { 0, 0.6f, 0 });
                add<RigidBody>(box);
                add<BoxCollider>(box);
                add<ContactLog>(box);
            },
            { { 50,
                [](SceneTest& s) {
                    // By step 50 the box has settled. The upward speed breaks the contact, and the
                    // remaining 50 steps (1 s) must end before it lands again, or a second enter
                    // would be counted; at 9.81 m/s² the flight takes about 1.6 s.
                    s.object("Box").get_component<RigidBody>()->set_velocity({ 0, 8, 0 });
                } } },
            100,
            { { "Box",
                  { { "collision enter Ground Untagged -", 1 }, { "collision exit Ground Untagged -", 1 } } },
                { "Ground",
                    { { "collision enter Box Untagged Box", 1 },
                        { "collision exit Box Untagged Box", 1 } } } } },
        // Deactivated: no exit; active again: a fresh enter.
        ContactCase { "deactivation_ends_contact_without_exit",
            [](SceneTest& s) {
                // The ball floats at the zone's centre, so only the two actions can change the
                // contact. Active from step 0 and again from step 20, it gives the two enters; an
                // exit would fail as unlisted.
                trigger_zone(s, "Zone", { 0, 0, 0 }, { 10, 10, 10 });
                ball(s, { 0, 0, 0 }, false);
            },
            { { 10, [](SceneTest& s) { s.object("Ball").set_active(false); } },
                { 20, [](SceneTest& s) { s.object("Ball").set_active(true); } } },
            30,
            { { "Zone",
                  { { "trigger enter Ball Player Ball", 2 }, { "trigger stay Ball Player Ball", any } } },
                { "Ball",
                    { { "trigger enter Zone Untagged -", 2 }, { "trigger stay Zone Untagged -", any } } } } },
        ContactCase { "destroyed_collider_ends_contact_without_exit",
            [](SceneTest& s) {
                // The ball's row can still be checked after it is destroyed, because the log is
                // keyed by the receiver's name and holds no reference to the object.
                trigger_zone(s, "Zone", { 0, 0, 0 }, { 10, 10, 10 });
                ball(s, { 0, 0, 0 }, false);
            },
            { { 10, [](SceneTest& s) { s.world.destroy(s.object("Ball")); } } }, 30,
            { { "Zone",
                  { { "trigger enter Ball Player Ball", 1 }, { "trigger stay Ball Player Ball", any } } },
                { "Ball",
                    { { "trigger enter Zone Untagged -", 1 }, { "trigger stay Zone Untagged -", any } } } } },
        ContactCase { "collision_stays_while_touching",
            [](SceneTest& s) {
                // ContactLog leaves out collision stays, so StayLog is added on both sides to make
                // them appear in the table.
                add<StayLog>(ground(s));
                Object& box = s.make("Box", { 0, 0.6f, 0 });
                add<RigidBody>(box);
                add<BoxCollider>(box);
                add<ContactLog>(box);
                add<StayLog>(box);
            },
            { { 50,
                [](SceneTest& s) {
                    s.object("Box").get_component<RigidBody>()->set_velocity({ 0, 8, 0 });
                } } },
            100,
            { { "Box",
                  { { "collision enter Ground Untagged -", 1 }, { "collision stay Ground Untagged -", any },
                      { "collision exit Ground Untagged -", 1 } } },
                { "Ground",
                    { { "collision enter Box Untagged Box", 1 }, { "collision stay Box Untagged Box", any },
                        { "collision exit Box Untagged Box", 1 } } } } },
        // A collider on a child: its object and its body's object both hear.
        ContactCase { "collision_stay_reaches_the_body_object",
            [](SceneTest& s) {
                // The cart has the body but no collider, and the part has the collider but no
                // body. The ground therefore names Part as the other object and Cart as the body.
                // Cart and Part carry only StayLog, so their enters are not logged.
                add<StayLog>(ground(s));
                Object& cart = s.make("Cart", { 0, 0.6f, 0 });
                add<RigidBody>(cart);
                add<StayLog>(cart);
                Object& part = s.make("Part", { 0, 0.6f, 0 }, &cart);
                add<BoxCollider>(part);
                add<StayLog>(part);
            },
            {}, 50,
            { { "Part", { { "collision stay Ground Untagged -", any } } },
                { "Cart", { { "collision stay Ground Untagged -", any } } },
                { "Ground",
                    { { "collision enter Part Untagged Cart", 1 },
                        { "collision stay Part Untagged Cart", any } } } } },
        // Contact hooks are not gated on the enabled flag (a disabled
        // behaviour can enable itself on contact), stays included.
        ContactCase { "disabled_behaviour_still_hears_stays",
            [](SceneTest& s) {
                ground(s);
                Object& box = s.make("Box", { 0, 0.6f, 0 });
                add<RigidBody>(box);
                add<BoxCollider>(box);
                // Disabled before start(), so the behaviour is never enabled during the run. The
                // ground has no StayLog, which is why its row lists only the enter.
                add<StayLog>(box).set_enabled(false);
            },
            {}, 50,
            { { "Box", { { "collision stay Ground Untagged -", any } } },
                { "Ground", { { "collision enter Box Untagged Box", 1 } } } } }),
    [](const auto& row) { return std::string(row.param.name); });

// ---- collision stay ------------------------------------------------------------

// Every hook a behaviour gets, by frame (one physics step each here).
class SequenceLog final : public Behaviour {
public:
    // Frame number and hook in order of arrival, so a test can check both the sequence and that no
    // step was skipped.
    std::vector<std::pair<std::uint64_t, std::string>> seen;

private:
    void on_collision_enter(const Contact&) override { seen.emplace_back(time().frame, "enter"); }
    void on_collision_stay(const Contact&) override { seen.emplace_back(time().frame, "stay"); }
    void on_collision_exit(const Contact&) override { seen.emplace_back(time().frame, "exit"); }
};

// Keeps the last contact of a stay, and may deactivate the other side.
class StayKeeper final : public Behaviour {
public:
    // Kept beyond the hook call, so a test can look at what its handles read after the other
    // object is destroyed.
    Contact last;
    int stays = 0;
    int deactivate_at = 0; // 0: never

private:
    void on_collision_stay(const Contact& c) override
    {
        last = c;
        // The count is raised before the comparison, so it is at least 1 here and the default of 0
        // never matches. With 10, the tenth stay deactivates the other object while that step's
        // stays are still being delivered.
        if (++stays == deactivate_at)
            c.other->set_active(false);
    }
};

// Throws on each stay it receives, to show that an error in one behaviour does not keep the
// contact from the next.
class StayThrower final : public Behaviour {
private:
    void on_collision_stay(const Contact&) override { throw ScriptError("scrape sound missing"); }
};

class CollisionStay : public SceneTest {
protected:
    // The fixture is constructed anew for each test, while the registry outlives it; the static
    // makes these classes register once per process.
    CollisionStay()
    {
        static const bool once = [] {
            registry().add<SequenceLog>("SequenceLog");
            registry().add<StayKeeper>("StayKeeper");
            registry().add<StayThrower>("StayThrower");
            return true;
        }();
        (void)once;
    }

    // A box that settles on the ground within a few steps.
    Object& box()
    {
        // A unit box at 0.6 has its underside 0.1 m above the ground, so it drops only briefly
        // before coming to rest at 0.5.
        Object& b = make("Box", { 0, 0.6f, 0 });
        add<RigidBody>(b);
        add<BoxCollider>(b);
        return b;
    }

    // Reads the count by the same key that note_contact() builds; a stay that was not heard counts
    // as 0.
    int stays(const char* receiver, const char* what)
    {
        return contacts()[receiver][fmt::format("collision stay {}", what)];
    }
};

// Checks the exact order enter, stays, exit, with one hook per frame and no gaps between them.
TEST_F(CollisionStay, FollowsEnterEveryStepUntilExit)
{
    ground(*this);
    Object& b = box();
    auto& log = add<SequenceLog>(b);
    start();
    frames(50);
    b.get_component<RigidBody>()->set_velocity({ 0, 8, 0 });
    frames(50);
    // The checks below use the first, last and second to last entries, so the test stops here if
    // there are too few.
    ASSERT_GE(log.seen.size(), 3u);
    EXPECT_EQ(log.seen.front().second, "enter");
    EXPECT_EQ(log.seen.back().second, "exit");
    // Leaves out the first and last entry, the enter and the exit. Entry 1 is compared with the
    // enter, so the first stay must come in the very next frame, not in the same one.
    for (std::size_t i = 1; i + 1 < log.seen.size(); ++i) {
        EXPECT_EQ(log.seen[i].second, "stay") << i;
        EXPECT_EQ(log.seen[i].first, log.seen[i - 1].first + 1) << "a step without its stay at " << i;
    }
    // The exit takes the place of a stay: it comes one frame after the last of them.
    EXPECT_EQ(log.seen.back().first, log.seen[log.seen.size() - 2].first + 1);
    EXPECT_GT(log.seen.size(), 40u); // resting from the first steps until lifted at 50
}

// Destroyed mid-contact: the stays stop, no exit, and a kept contact's
// handles read empty.
TEST_F(CollisionStay, DestroyedBodyEndsItWithoutExit)
{
    Object& g = ground(*this);
    auto& keeper = add<StayKeeper>(g);
    Object& b = box();
    add<StayLog>(b);
    start();
    frames(30);
    // Makes sure a contact was kept and its object is alive; otherwise the empty handles at the
    // end would prove nothing.
    ASSERT_TRUE(keeper.last.other);
    // Taken before destroy(), so the one stay still due in the next frame shows up as the only
    // increase over the following 21 frames.
    const int before = keeper.stays;
    world.destroy(b);
    frames(1); // destroyed at the end of this frame: its stay still comes
    frames(20);
    EXPECT_EQ(keeper.stays, before + 1);
    EXPECT_FALSE(keeper.last.other);
    EXPECT_FALSE(keeper.last.collider);
    EXPECT_FALSE(keeper.last.rigid_body);
    EXPECT_EQ(contacts()["Ground"]["collision exit Box Untagged Box"], 0);
    EXPECT_TRUE(world.script_errors().empty());
}

// Deactivated inside a stay: the other side's behaviours miss that stay and
// hear nothing more, no exit either. The pair goes lower collider first: the
// ground, attached first.
TEST_F(CollisionStay, DeactivatedInAStayHookHearsNoMore)
{
    Object& g = ground(*this);
    add<StayKeeper>(g).deactivate_at = 10;
    Object& b = box();
    add<ContactLog>(b);
    add<StayLog>(b);
    start();
    frames(40);
    EXPECT_EQ(g.get_component<StayKeeper>()->stays, 10);
    // In the tenth step the ground's keeper hears its stay first and deactivates the box before
    // the box's turn, which leaves the box with nine.
    EXPECT_EQ(stays("Box", "Ground Untagged -"), 9);
    EXPECT_EQ(contacts()["Box"]["collision exit Ground Untagged -"], 0);
}

// Receivers follow the object's components: one added mid-contact hears the
// next stay, one destroyed stops after its last frame.
TEST_F(CollisionStay, ReceiversFollowComponentChanges)
{
    ground(*this);
    Object& b = box();
    start();
    frames(20);
    auto& late = add<StayLog>(b);
    frames(20);
    // All 20 frames count, including the first one after the component was added to a contact
    // already under way.
    EXPECT_EQ(stays("Box", "Ground Untagged -"), 20);
    world.destroy(late);
    frames(20);
    // destroy() takes effect at the end of the next frame, so that frame brings stay 21 and the
    // other 19 add none.
    EXPECT_EQ(stays("Box", "Ground Untagged -"), 21);
}

TEST_F(CollisionStay, AThrowingHookIsLoggedAndTheNextBehaviourStillHears)
{
    ground(*this);
    Object& b = box();
    // Added before StayLog so that it throws first; in the other order the log would hear its stay
    // regardless and the test would show nothing.
    add<StayThrower>(b);
    add<StayLog>(b);
    start();
    frames(20);
    // Stops the test if nothing was logged, since front() needs an entry.
    ASSERT_FALSE(world.script_errors().empty());
    EXPECT_THAT(world.script_errors().front(), HasSubstr("'Box', StayThrower (collision stay)"));
    EXPECT_THAT(world.script_errors().front(), HasSubstr("scrape sound missing"));
    EXPECT_GE(stays("Box", "Ground Untagged -"), 10); // resting after the first few steps
}

// Stay is delivered every step the contact lasts, not once per frame.
TEST_F(SceneTest, TriggerStayEveryStep)
{
    trigger_zone(*this, "Zone", { 0, 0, 0 }, { 10, 10, 10 });
    ball(*this, { 0, 0, 0 }, false);
    start();
    for (int i = 0; i < 10; ++i)
        world.frame(0.04); // two steps a frame
    EXPECT_EQ(contacts()["Zone"]["trigger enter Ball Player Ball"], 1);
    // Ten frames of two steps are 20 steps: the first gives the enter and the other 19 a stay
    // each. One stay per frame could not exceed 10.
    EXPECT_EQ(contacts()["Zone"]["trigger stay Ball Player Ball"], 19);
}

TEST_F(SceneTest, KinematicHoldsThenFallsAgain)
{
    ground(*this);
    Object& box = make("Box", { 0, 10, 0 });
    auto& rb = add<RigidBody>(box);
    add<BoxCollider>(box);
    start();
    frames(25); // falling
    // Confirms the box is really falling, so the zero velocity checked later comes from the switch
    // to kinematic.
    ASSERT_LT(rb.velocity().y, -2.0f);
    rb.set_kinematic(true);
    const Vec3 held = box.transform().position();
    frames(50);
    // An exact comparison: a kinematic body must not drift at all, neither by gravity nor by the
    // speed it had before.
    EXPECT_EQ(box.transform().position(), held);
    EXPECT_EQ(rb.velocity(), Vec3(0.0f));
    // A script moves a kinematic body: it goes there and stays.
    box.transform().set_position({ 3, 6, 0 });
    frames(10);
    EXPECT_NEAR(glm::distance(box.transform().position(), Vec3(3, 6, 0)), 0.0f, 1e-4f);
    // From here the box has to fall from where the script put it. Ending at x 3 and y 0.5, half
    // its height, shows that the physics body took over the scripted position.
    rb.set_kinematic(false);
    frames(100);
    EXPECT_NEAR(box.transform().position().y, 0.5f, 0.05f); // resting on the ground
    EXPECT_NEAR(box.transform().position().x, 3.0f, 0.05f);
}

TEST_F(SceneTest, ChildCollidersJoinTheParentBodyAndFallWithIt)
{
    ground(*this);
    Object& body = make("Body", { 0, 5, 0 });
    add<RigidBody>(body);
    // The position is in world space, so the box sits 2 m to the side of a body that has no
    // collider of its own.
    Object& part = make("Part", { 2, 5, 0 }, &body);
    add<BoxCollider>(part);
    Object& loose = make("Loose", { 6, 5, 0 });
    add<BoxCollider>(loose); // no body anywhere up: static, stays put
    start();
    frames(150);
    // The body rests on its child's box, 2 m to the side of its own origin.
    EXPECT_NEAR(part.transform().position().y, 0.5f, 0.1f);
    EXPECT_NEAR(loose.transform().position().y, 5.0f, 1e-5f);
    EXPECT_EQ(part.get_component<BoxCollider>()->attached_body(), body.get_component<RigidBody>());
    EXPECT_EQ(loose.get_component<BoxCollider>()->attached_body(), nullptr);
}

// A script moving a static collider, or any object above it, or changing its
// centre, moves it by the next step; left alone it stays where it was put.
TEST_F(SceneTest, StaticCollidersFollowTheirObjectsUpTheTree)
{
    // The rail's collider sits two levels below the track. Wall and rail share the world position
    // z 10, so the rail's local offset is zero.
    Object& track = make("Track", { 0, 0, 0 });
    Object& wall = make("Wall", { 0, 0, 10 }, &track);
    Object& rail = make("Rail", { 0, 0, 10 }, &wall);
    add<BoxCollider>(rail).size = { 4, 2, 1 };
    start();
    frames(2);
    // Casts a ray along +z at height 0.5 and returns the z where it hits. All the hits expected
    // here are positive, so -1 marks a miss.
    const auto hit_z = [&](float x) {
        const auto hit = system.raycast_static({ x, 0.5f, 0 }, { x, 0.5f, 40 });
        return hit ? hit->point.z : -1.0f;
    };
    // The rail is 1 m deep and centred at z 10, so its near face is at 9.5. Moving the track by 5
    // shifts it to 14.5.
    EXPECT_NEAR(hit_z(0), 9.5f, 1e-3f);
    track.transform().local_position = { 0, 0, 5 }; // the root
    frames(1);
    EXPECT_NEAR(hit_z(0), 14.5f, 1e-3f);
    // The quarter turn puts the rail's 4 m width along z. Centred at z 15, it now begins at 15 - 2
    // = 13.
    wall.transform().local_rotation = quat_from_euler({ 0, 90, 0 }); // a parent turns
    frames(1);
    EXPECT_NEAR(hit_z(0), 13.0f, 1e-3f) << "the rail now lies along z, 2 m from its middle";
    // The box now spans x 2.5 to 3.5: the ray at x 0 misses, while the one at x 3 still meets it
    // at 13.
    rail.get_component<BoxCollider>()->center = { 0, 0, 3 }; // along the turned wall's z: world x
    frames(1);
    EXPECT_LT(hit_z(0), 0.0f);
    EXPECT_NEAR(hit_z(3), 13.0f, 1e-3f);
    frames(5);
    EXPECT_NEAR(hit_z(3), 13.0f, 1e-3f);
}

TEST_F(SceneTest, WaypointFollowerPausesAndResumes)
{
    Object& a = make("A", { 0, 0, 0 });
    Object& b = make("B", { 100, 0, 0 });
    Object& mover = make("Mover", { 0, 0, 0 });
    auto& f = add<WaypointFollower>(mover);
    f.waypoints = { Ref<Object>(a), Ref<Object>(b) };
    f.speed = 5.0f;
    start();
    const auto x = [&] { return mover.transform().position().x; };
    frames(50);
    // 50 steps of 0.02 s at 5 m/s make 5 m, or 0.1 m a step.
    EXPECT_NEAR(x(), 5.0f, 0.01f);
    ASSERT_TRUE(world.call(f, "pause", Arg(0.0f))); // until resumed
    frames(100);
    EXPECT_NEAR(x(), 5.0f, 0.01f);
    ASSERT_TRUE(world.call(f, "resume"));
    frames(50);
    EXPECT_NEAR(x(), 10.0f, 0.01f);
    ASSERT_TRUE(world.call(f, "pause", Arg(1.0f))); // for one second
    frames(50);
    EXPECT_NEAR(x(), 10.0f, 0.01f);
    frames(50);
    // The pause used up exactly the previous 50 steps, so these add a full 5 m. The tolerance is
    // half a step's travel, so a pause one step too long would fail.
    EXPECT_NEAR(x(), 15.0f, 0.05f);
    // Facing the way it goes: +x.
    EXPECT_NEAR(glm::dot(mover.transform().forward(), Vec3(1, 0, 0)), 1.0f, 1e-4f);
}

// ---- content values out of range -------------------------------------------------

struct BadValue {
    const char* name;
    const char* component; // the JSON of the component on line 4
    const char* where; // "Class.field"
    // The reason expected right after the field name in the error message.
    const char* what;
    friend void PrintTo(const BadValue& c, std::ostream* os) { *os << c.name; }
};

// Works on the content loader alone, without a World, so it registers the component classes
// itself; SceneTest does that for the other tests.
class BadValues : public ::testing::TestWithParam<BadValue> {
protected:
    BadValues()
    {
        register_classes();
        log::set_stderr_level(spdlog::level::off);
        // The directories must exist before the files are written, since an ofstream does not
        // create them. m_dir is already set here: member initialisers run before the constructor
        // body.
        std::filesystem::create_directories(m_dir / "scenes");
        std::ofstream(m_dir / "build.json")
            << R"({"scenes": [{"index": 0, "name": "bad", "file": "scenes/bad.json"}]})";
    }
    ~BadValues() override
    {
        // With an error_code, a failed cleanup is ignored instead of throwing out of the
        // destructor.
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    // The test name includes the row's name, so each row gets its own directory and rows can run
    // side by side. The slash between the two adds a directory level.
    const std::filesystem::path m_dir = std::filesystem::path(::testing::TempDir())
        / ("physics_bad_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
};

TEST_P(BadValues, AreContentErrorsNamingFileLineAndField)
{
    const BadValue& c = GetParam();
    std::ofstream(m_dir / "scenes/bad.json") << "{\"objects\": [\n"
                                                "  {\"name\": \"Root\", \"children\": [\n"
                                                "    {\"name\": \"Child\", \"components\": [\n"
                                             << "      " << c.component << "\n"
                                             << "    ]}\n"
                                                "  ]}\n"
                                                "]}\n";
    auto lib = content::ContentLibrary::open(m_dir);
    ASSERT_TRUE(lib) << lib.error().message;
    // Entry 0 is the only scene that the constructor wrote to build.json.
    auto scene = lib->load_scene(lib->build_table().at(0));
    ASSERT_FALSE(scene);
    // For negative_mass the message must contain "scenes/bad.json:4: Root/Child: RigidBody.mass:
    // must be > 0". Matching a substring allows text around it, such as a directory in front.
    EXPECT_THAT(scene.error().message,
        HasSubstr(fmt::format("scenes/bad.json:4: Root/Child: {}: {}", c.where, c.what)));
}

// The road link rows resolve paths inside the written file: "Root/Nowhere" does not exist there,
// while "Root" exists but has no RoadNode, so each gets its own message.
INSTANTIATE_TEST_SUITE_P(Table, BadValues,
    ::testing::Values(
        BadValue { "negative_mass", R"({"type": "RigidBody", "mass": -2})", "RigidBody.mass", "must be > 0" },
        BadValue { "zero_size_box", R"({"type": "BoxCollider", "size": [1, 0, 1]})", "BoxCollider.size",
            "every size must be > 0 (got 0 on axis y)" },
        BadValue { "zero_radius", R"({"type": "SphereCollider", "radius": 0})", "SphereCollider.radius",
            "must be > 0" },
        BadValue { "negative_capsule_radius", R"({"type": "CapsuleCollider", "radius": -1})",
            "CapsuleCollider.radius", "must be > 0" },
        BadValue { "capsule_axis", R"({"type": "CapsuleCollider", "direction": 3})",
            "CapsuleCollider.direction", "must be 0 (x), 1 (y) or 2 (z)" },
        BadValue { "mesh_triangles", R"({"type": "MeshCollider", "triangles": [0, 1]})",
            "MeshCollider.triangles", "needs three vertex indices per triangle (got 2)" },
        BadValue { "vehicle_without_wheels", R"({"type": "CarController", "wheels": []})",
            "CarController.wheels", "a vehicle needs wheels" },
        BadValue { "vehicle_negative_mass", R"({"type": "CarController", "mass": -1200})",
            "CarController.mass", "must be >= 0" },
        BadValue { "unknown_preset", R"({"type": "CarController", "preset": "truck"})",
            "CarController.preset", "expected one of car|bus" },
        BadValue { "ai_max_speed", R"({"type": "AiCarController", "maxSpeed": 0})",
            "AiCarController.maxSpeed", "must be > 0" },
        BadValue { "input_mode", R"({"type": "MobileInput", "inputMode": 3})", "MobileInput.inputMode",
            "must be 0 (touch buttons), 1 (tilt) or 2 (steering wheel)" },
        BadValue { "negative_righting_time", R"({"type": "CarController", "rightAfter": -1})",
            "CarController.rightAfter", "must be >= 0" },
        BadValue { "chase_camera_at_the_target", R"({"type": "ChaseCamera", "distance": 0})",
            "ChaseCamera.distance", "must be > 0" },
        BadValue { "road_lane_width", R"({"type": "RoadNode", "laneWidth": 0})", "RoadNode.laneWidth",
            "must be > 0" },
        BadValue { "road_link_missing", R"({"type": "RoadNode", "links": ["Root/Nowhere"]})",
            "RoadNode.links", "no object at path 'Root/Nowhere' in this file" },
        BadValue { "road_link_not_a_node", R"({"type": "RoadNode", "links": ["Root"]})", "RoadNode.links",
            "object Root has no RoadNode" },
        BadValue { "negative_follower_speed", R"({"type": "WaypointFollower", "speed": -5})",
            "WaypointFollower.speed", "must be >= 0" }),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace physics_scene_test

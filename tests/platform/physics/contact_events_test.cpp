// tests/platform/physics/contact_events_test.cpp
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/physics/physics_world.h"

namespace engine::physics {
namespace {

// Pins down which collider pairs report contact events, and when. A table case builds a scene and
// names one pair; the test steps the world, collects that pair's events after each step and
// condenses them into a short text such as "- CE CS" to compare with the expected one. Separate
// tests then look at what an event carries and check that triggers leave motion alone.
constexpr float dt = 0.02f;

// A ground box with its top at y = 0.
ColliderId add_ground(PhysicsWorld& w)
{
    return *w.add_collider({ BoxShape { { 20.0f, 0.5f, 20.0f } }, false, {}, { { 0, -0.5f, 0 }, {} }, 1 });
}

// The empty body id fixes the collider in the world; trigger decides whether it is solid or just
// reports overlaps.
ColliderId add_static(PhysicsWorld& w, Shape shape, glm::vec3 at, bool trigger)
{
    return *w.add_collider({ std::move(shape), trigger, {}, { at, {} }, 0 });
}

// Keeps both ids because the cases act on either: some move or remove the body, others disable the
// collider, and the watched pair is named by collider.
struct Sphere {
    BodyId body;
    ColliderId collider;
};

Sphere add_sphere(PhysicsWorld& w, glm::vec3 at, bool gravity = true, bool kinematic = false)
{
    BodyDesc d;
    d.pose.position = at;
    d.use_gravity = gravity;
    d.kinematic = kinematic;
    const BodyId b = *w.add_body(d);
    return { b, *w.add_collider({ SphereShape { 0.5f }, false, b, {}, 0 }) };
}

// What one case watches: a collider pair, and an action run before each
// step (step numbers from 0).
struct Watch {
    ColliderId a, b;
    // Does nothing by default, so a case with no action can return just the two ids. Calling an
    // empty std::function would throw instead.
    std::function<void(PhysicsWorld&, int)> before_step = [](PhysicsWorld&, int) {};
};

struct Case {
    const char* name;
    std::function<Watch(PhysicsWorld&)> setup;
    int steps;
    // The pair's events per step, runs of equal steps written once: "-" for
    // none, T/C for trigger/collision, E/S/X for enter/stay/exit.
    const char* pattern;
    friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

std::string token(ContactEvent::Kind k)
{
    using K = ContactEvent::Kind;
    // There is no default label; a value outside the listed kinds ends up as "?" and cannot match
    // an expected pattern.
    switch (k) {
    case K::TriggerEnter:
        return "TE";
    case K::TriggerStay:
        return "TS";
    case K::TriggerExit:
        return "TX";
    case K::CollisionEnter:
        return "CE";
    case K::CollisionStay:
        return "CS";
    case K::CollisionExit:
        return "CX";
    }
    return "?";
}

class ContactEvents : public ::testing::TestWithParam<Case> { };

TEST_P(ContactEvents, FollowTheRules)
{
    const Case& c = GetParam();
    PhysicsWorld w;
    const Watch watch = c.setup(w);
    // Events name the lower id first, as asserted below, so the pair is sorted here and a setup
    // may list its two colliders in either order.
    const ColliderId lo = std::min(watch.a, watch.b);
    const ColliderId hi = std::max(watch.a, watch.b);
    std::string pattern, last;
    for (int i = 0; i < c.steps; ++i) {
        // Runs before the step, so an action at step 10 already shows in the events of step 10.
        watch.before_step(w, i);
        w.step(dt);
        std::string now;
        for (const ContactEvent& e : w.take_events()) {
            ASSERT_LT(e.a, e.b);
            // A second event for the pair in the same step is joined with a plus, as in "CE+CX".
            // No expected pattern contains one, so the table also demands at most one event per
            // step for the pair.
            if (e.a == lo && e.b == hi)
                now += (now.empty() ? "" : "+") + token(e.kind);
        }
        if (now.empty())
            now = "-";
        // Adds a word just when it differs from the previous step. The steps "-", "-", "TE", "TS",
        // "TS", "TX" become "- TE TS TX", which keeps the patterns independent of exact timing.
        if (now != last)
            pattern += (pattern.empty() ? "" : " ") + now;
        last = now;
    }
    EXPECT_EQ(pattern, c.pattern);
}

Watch falls_through_trigger(PhysicsWorld& w)
{
    add_ground(w);
    // The trigger spans y = 2 to 4. The sphere comes to rest with its top at y = 1, clear of it,
    // which gives the closing "-" after the exit.
    const ColliderId trigger = add_static(w, BoxShape { { 2, 1, 2 } }, { 0, 3, 0 }, true);
    return { add_sphere(w, { 0, 7, 0 }).collider, trigger };
}

Watch lands_on_ground(PhysicsWorld& w)
{
    const ColliderId ground = add_ground(w);
    return { add_sphere(w, { 0, 3, 0 }).collider, ground };
}

// A body whose trigger child hangs below its solid box: the child sinks
// into the ground (trigger events), the box lands on it (pushed).
Watch child_trigger_meets_ground(PhysicsWorld& w)
{
    const ColliderId ground = add_ground(w);
    BodyDesc d;
    d.pose.position = { 0, 4, 0 };
    const BodyId b = *w.add_body(d);
    (void)w.add_collider({ BoxShape { { 0.5f, 0.5f, 0.5f } }, false, b, {}, 0 });
    // With the solid box resting at centre height 0.5, this child is centred at -0.2 and spans
    // -0.5 to 0.1. It therefore stays in the ground, and no exit is expected.
    const ColliderId child
        = *w.add_collider({ BoxShape { { 0.3f, 0.3f, 0.3f } }, true, b, { { 0, -0.7f, 0 }, {} }, 0 });
    return { child, ground };
}

Watch kinematic_through_trigger(PhysicsWorld& w)
{
    const ColliderId trigger = add_static(w, BoxShape { { 1, 1, 1 } }, { 0, 0, 0 }, true);
    const Sphere s = add_sphere(w, { -5, 0, 0 }, false, true);
    // Moves 0.2 m per step. Sphere and trigger overlap between x = -1.5 and 1.5, so it enters at
    // about step 18 and is out again by about step 33, well within the 60 steps.
    return { s.collider, trigger, [s](PhysicsWorld& world, int i) {
                (void)world.set_transform(s.body, { { -5.0f + 0.2f * static_cast<float>(i), 0, 0 }, {} });
            } };
}

Watch kinematic_on_ground(PhysicsWorld& w)
{
    const ColliderId ground = add_ground(w);
    // The sphere's bottom is at y = -0.2, so the two really overlap; the silence comes from
    // neither side being dynamic.
    return { add_sphere(w, { 0, 0.3f, 0 }, false, true).collider, ground };
}

Watch dynamic_on_kinematic(PhysicsWorld& w)
{
    const Sphere base = add_sphere(w, { 0, 0, 0 }, false, true);
    // Dropped straight above the base, it comes to rest on top with its centre near y = 1. One
    // dynamic side is enough for collision events.
    return { add_sphere(w, { 0, 2, 0 }).collider, base.collider };
}

Watch static_trigger_in_static_box(PhysicsWorld& w)
{
    const ColliderId box = add_static(w, BoxShape { { 1, 1, 1 } }, {}, false);
    // The boxes share the space from x = -0.5 to 1, yet nothing is reported because neither
    // belongs to a body.
    return { add_static(w, BoxShape { { 1, 1, 1 } }, { 0.5f, 0, 0 }, true), box };
}

Watch two_static_triggers(PhysicsWorld& w)
{
    const ColliderId t = add_static(w, SphereShape { 1 }, {}, true);
    return { add_static(w, SphereShape { 1 }, { 0.5f, 0, 0 }, true), t };
}

Watch two_body_triggers(PhysicsWorld& w)
{
    const Sphere a = add_sphere(w, {}, false, true);
    // At 1.2 m apart the solid spheres of radius 0.5 do not touch, while the triggers of radius 1
    // overlap. Overlaps of a trigger with the other body's solid sphere are other pairs and are
    // filtered out by the test.
    const Sphere b = add_sphere(w, { 1.2f, 0, 0 }, false);
    const ColliderId ta = *w.add_collider({ SphereShape { 1 }, true, a.body, {}, 0 });
    const ColliderId tb = *w.add_collider({ SphereShape { 1 }, true, b.body, {}, 0 });
    return { ta, tb };
}

// A weightless sphere inside a static trigger; the trigger toggles or goes.
Watch sphere_in_trigger(PhysicsWorld& w, std::function<void(PhysicsWorld&, ColliderId, Sphere, int)> act)
{
    const ColliderId trigger = add_static(w, BoxShape { { 2, 2, 2 } }, {}, true);
    const Sphere s = add_sphere(w, {}, false);
    // Captures by value because the returned action is called after this function has ended, when
    // its parameters are gone.
    return { s.collider, trigger, [=](PhysicsWorld& world, int i) { act(world, trigger, s, i); } };
}

Watch leaves_ground(PhysicsWorld& w)
{
    const ColliderId ground = add_ground(w);
    const Sphere s = add_sphere(w, { 0, 0.5f, 0 });
    return { s.collider, ground, [s](PhysicsWorld& world, int i) {
                // Gravity has to go as well: thrown up at 3 m/s the sphere would otherwise land
                // again after about 0.6 s, inside the 0.8 s that remain, and add a second enter.
                if (i == 20) {
                    (void)world.set_use_gravity(s.body, false);
                    (void)world.set_velocity(s.body, { 0, 3, 0 });
                }
            } };
}

INSTANTIATE_TEST_SUITE_P(Table, ContactEvents,
    ::testing::Values(Case { "falls_through_static_trigger", falls_through_trigger, 150, "- TE TS TX -" },
        Case { "lands_on_ground_and_stays", lands_on_ground, 200, "- CE CS" },
        Case { "trigger_on_child_collider", child_trigger_meets_ground, 150, "- TE TS" },
        Case { "kinematic_body_into_static_trigger", kinematic_through_trigger, 60, "- TE TS TX -" },
        Case { "kinematic_on_static_is_no_collision", kinematic_on_ground, 20, "-" },
        Case { "dynamic_on_kinematic_collides", dynamic_on_kinematic, 100, "- CE CS" },
        Case { "static_trigger_in_static_box_nothing", static_trigger_in_static_box, 20, "-" },
        Case { "two_static_triggers_nothing", two_static_triggers, 20, "-" },
        Case { "triggers_on_two_bodies", two_body_triggers, 20, "TE TS" },
        Case { "disabling_ends_without_exit",
            [](PhysicsWorld& w) {
                return sphere_in_trigger(w, [](PhysicsWorld& world, ColliderId trig, Sphere, int i) {
                    // The comparison doubles as the new state: step 10 passes false and disables,
                    // step 20 passes true and enables. Re-enabling starts afresh with an enter,
                    // although the disabling gave no exit.
                    if (i == 10 || i == 20)
                        (void)world.set_collider_enabled(trig, i == 20);
                });
            },
            40, "TE TS - TE TS" },
        Case { "disabling_the_body_collider_ends_without_exit",
            [](PhysicsWorld& w) {
                return sphere_in_trigger(w, [](PhysicsWorld& world, ColliderId, Sphere s, int i) {
                    if (i == 10)
                        (void)world.set_collider_enabled(s.collider, false);
                });
            },
            30, "TE TS -" },
        Case { "removing_ends_without_exit",
            [](PhysicsWorld& w) {
                return sphere_in_trigger(w, [](PhysicsWorld& world, ColliderId trig, Sphere, int i) {
                    if (i == 10)
                        (void)world.remove_collider(trig);
                });
            },
            30, "TE TS -" },
        Case { "removing_the_body_ends_without_exit",
            [](PhysicsWorld& w) {
                return sphere_in_trigger(w, [](PhysicsWorld& world, ColliderId, Sphere s, int i) {
                    if (i == 10)
                        (void)world.remove_body(s.body);
                });
            },
            30, "TE TS -" },
        Case { "moving_apart_exits", leaves_ground, 60, "CE CS CX -" }),
    [](const auto& row) { return std::string(row.param.name); });

TEST(ContactEventsDetail, NameTheTouchedChildAndCarryUserData)
{
    PhysicsWorld w;
    const ColliderId ground = add_ground(w); // user data 1
    BodyDesc d;
    d.pose.position = { 0, 2, 0 };
    d.user_data = 7;
    const BodyId b = *w.add_body(d);
    // An L: only the low box reaches the ground.
    const ColliderId high
        = *w.add_collider({ BoxShape { glm::vec3(0.5f) }, false, b, { { 0, 1, 0 }, {} }, 20 });
    const ColliderId low
        = *w.add_collider({ BoxShape { glm::vec3(0.5f) }, false, b, { { 1, 0, 0 }, {} }, 30 });
    (void)w.set_transform(b, { { 0, 0.49f, 0 }, {} });
    // One step is enough, as the low box already reaches 1 cm into the ground while the high one
    // hangs almost a metre above it.
    w.step(dt);
    const std::vector<ContactEvent> events = w.take_events();
    ASSERT_EQ(events.size(), 1u);
    const ContactEvent& e = events.front();
    EXPECT_EQ(e.kind, ContactEvent::Kind::CollisionEnter);
    EXPECT_EQ(e.a, ground);
    EXPECT_EQ(e.b, low);
    EXPECT_NE(e.b, high);
    EXPECT_EQ(e.user_a, 1u);
    // The 30 comes from the touching collider, not the 7 set on its body.
    EXPECT_EQ(e.user_b, 30u);
    EXPECT_FALSE(e.body_a);
    EXPECT_EQ(e.body_b, b);
    // The low box covers x = 0.5 to 1.5 and the contact may be reported at any point of its
    // underside, hence the wide tolerance.
    EXPECT_NEAR(e.point.x, 1.0f, 0.6f);
    EXPECT_NEAR(e.point.y, 0.0f, 0.05f);
}

TEST(ContactEventsDetail, TriggersDoNotPush)
{
    PhysicsWorld w;
    add_static(w, BoxShape { { 2, 2, 2 } }, {}, true);
    // The sphere starts and stays inside the trigger: after one second at 1 m/s its far side is at
    // x = 1.5, short of the wall at 2. A solid box would have pushed it out.
    const Sphere s = add_sphere(w, { 0, 1, 0 }, false);
    (void)w.set_velocity(s.body, { 1, 0, 0 });
    for (int i = 0; i < 50; ++i)
        w.step(dt);
    const glm::vec3 v = *w.velocity(s.body);
    EXPECT_NEAR(v.x, 1.0f, 1e-4f);
    EXPECT_NEAR(v.y, 0.0f, 1e-4f);
}

TEST(ContactEventsDetail, CollisionEnterCarriesTheImpactImpulse)
{
    PhysicsWorld w;
    add_ground(w);
    const Sphere s = add_sphere(w, { 0, 0.6f, 0 });
    (void)w.set_velocity(s.body, { 0, -5, 0 });
    float impulse = 0.0f;
    // The sphere starts 0.1 m above the ground and covers that in about one step at 5 m/s. The
    // loop ends with the first non-zero impulse, so later contacts cannot overwrite it.
    for (int i = 0; i < 10 && impulse == 0.0f; ++i) {
        w.step(dt);
        for (const ContactEvent& e : w.take_events())
            if (e.kind == ContactEvent::Kind::CollisionEnter)
                impulse = e.impulse;
    }
    // 1 kg stopped from about 5 m/s.
    EXPECT_GT(impulse, 3.0f);
    EXPECT_LT(impulse, 8.0f);
}

} // namespace
} // namespace engine::physics

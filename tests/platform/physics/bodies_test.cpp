// tests/platform/physics/bodies_test.cpp
#include <cstring>
#include <functional>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/physics/physics_world.h"

namespace engine::physics {
namespace {

using ::testing::HasSubstr;

// Exercises the physics world directly through the ids it hands out. A body and its colliders are
// added separately; a collider given an empty body id stands fixed in the world. The tests cover
// kinematic bodies, frozen rotation, ray casts, rejected descriptions, stale ids and mesh ground,
// with failures read from returned results. The last one runs a mixed scene twice and compares
// hashes of the outcome.
constexpr float dt = 0.02f;

// The box is centred 0.5 m down with a half height of 0.5, so its top lies at y = 0 and a unit box
// rests on it with its centre at y = 0.5.
ColliderId add_ground(PhysicsWorld& w)
{
    return *w.add_collider({ BoxShape { { 50.0f, 0.5f, 50.0f } }, false, {}, { { 0, -0.5f, 0 }, {} }, 0 });
}

// Makes a cube with 1 m sides, so boxes stacked on each other have their centres 1 m apart.
BodyId add_box(PhysicsWorld& w, glm::vec3 at, bool kinematic = false)
{
    BodyDesc d;
    d.pose.position = at;
    d.kinematic = kinematic;
    const BodyId b = *w.add_body(d);
    (void)*w.add_collider({ BoxShape { glm::vec3(0.5f) }, false, b, {}, 0 });
    return b;
}

TEST(Kinematic, HoldsItsPlaceUnderGravityForcesAndHits)
{
    PhysicsWorld w;
    const BodyId held = add_box(w, { 0, 5, 0 }, true);
    const BodyId ball = add_box(w, { 0, 8, 0 });
    (void)w.add_impulse(held, { 100, 0, 0 });
    (void)w.add_force(held, { 0, 1000, 0 });
    (void)w.set_velocity(held, { 3, 0, 0 });
    for (int i = 0; i < 150; ++i)
        w.step(dt);
    // Compared exactly, not within a tolerance: the impulse, force, velocity and the box landing
    // on top must not shift a kinematic body at all. Its top stays at 5.5, which puts the dropped
    // box's centre at 6.0.
    EXPECT_EQ(w.transform(held)->position, glm::vec3(0, 5, 0));
    // The dropped box rests on top of it.
    EXPECT_NEAR(w.transform(ball)->position.y, 6.0f, 0.05f);

    ASSERT_TRUE(w.set_kinematic(held, false));
    // Half a second of free fall covers about 1.2 m, enough to bring the released body from 5 to
    // below 4.
    for (int i = 0; i < 25; ++i)
        w.step(dt);
    EXPECT_LT(w.transform(held)->position.y, 4.0f);
}

TEST(Kinematic, SwitchingOnStopsAMovingBody)
{
    PhysicsWorld w;
    const BodyId b = add_box(w, { 0, 10, 0 });
    (void)w.set_velocity(b, { 4, 0, 0 });
    for (int i = 0; i < 10; ++i)
        w.step(dt);
    ASSERT_TRUE(w.set_kinematic(b, true));
    // Read before any further step, so the switch itself has to clear the velocity rather than the
    // next simulation step.
    EXPECT_EQ(*w.velocity(b), glm::vec3(0));
    const glm::vec3 at = w.transform(b)->position;
    for (int i = 0; i < 50; ++i)
        w.step(dt);
    EXPECT_EQ(w.transform(b)->position, at);
    EXPECT_EQ(*w.velocity(b), glm::vec3(0));
}

TEST(Kinematic, MovedKinematicPushesWhatItMeets)
{
    PhysicsWorld w;
    add_ground(w);
    const BodyId pusher = add_box(w, { -3, 0.5f, 0 }, true);
    const BodyId box = add_box(w, { 0, 0.5f, 0 });
    // Counting from 1 makes the first target differ from the starting place. The pusher advances
    // 0.04 m per step, or 2 m/s, from x = -3 to x = 1; its front face ends at 1.5, having met the
    // box's near face at -0.5 about halfway.
    for (int i = 1; i <= 100; ++i) {
        ASSERT_TRUE(w.move_kinematic(pusher, { { -3.0f + 0.04f * static_cast<float>(i), 0.5f, 0 }, {} }));
        w.step(dt);
    }
    EXPECT_GT(w.transform(box)->position.x, 1.0f);
}

TEST(Bodies, FrozenRotationAndNoGravity)
{
    PhysicsWorld w;
    BodyDesc d;
    d.freeze_rotation = glm::bvec3(true);
    d.use_gravity = false;
    const BodyId b = *w.add_body(d);
    (void)w.add_collider({ BoxShape { glm::vec3(0.5f) }, false, b, {}, 0 });
    (void)w.add_impulse(b, { 0, 0, 1 }, glm::vec3(0.5f, 0, 0)); // off-centre: would spin
    for (int i = 0; i < 50; ++i)
        w.step(dt);
    EXPECT_EQ(*w.angular_velocity(b), glm::vec3(0));
    EXPECT_NEAR(w.transform(b)->position.y, 0.0f, 1e-5f);
    // An impulse of 1 on a 1 kg body gives 1 m/s, which over 50 steps of 0.02 s is 1 m. The offset
    // must not cost any of that motion.
    EXPECT_NEAR(w.transform(b)->position.z, 1.0f, 0.01f);
}

TEST(Raycast, HitsTheChildColliderAndSkipsTriggersUnlessAsked)
{
    PhysicsWorld w;
    const ColliderId ground = add_ground(w);
    const ColliderId trigger
        = *w.add_collider({ BoxShape { glm::vec3(1.0f) }, true, {}, { { 0, 3, 0 }, {} }, 5 });
    BodyDesc d;
    d.pose.position = { 10, 2, 0 };
    d.kinematic = true;
    const BodyId b = *w.add_body(d);
    (void)w.add_collider({ SphereShape { 0.5f }, false, b, { { -2, 0, 0 }, {} }, 0 });
    const ColliderId right = *w.add_collider({ SphereShape { 0.5f }, false, b, { { 2, 0, 0 }, {} }, 9 });

    // The two arguments are the ends of the ray, not an origin and a direction. From y = 10 down
    // to the ground's top at y = 0 the distance is 10.
    const auto down = w.raycast({ 0, 10, 0 }, { 0, -10, 0 });
    ASSERT_TRUE(down);
    EXPECT_EQ(down->collider, ground);
    EXPECT_NEAR(down->distance, 10.0f, 1e-3f);
    EXPECT_NEAR(down->normal.y, 1.0f, 1e-4f);
    // Passing false lets triggers count. The trigger box reaches up to y = 4, so it is met before
    // the ground.
    EXPECT_EQ(w.raycast({ 0, 10, 0 }, { 0, -10, 0 }, false)->collider, trigger);

    // The body sits at x = 10 and this child 2 m to its right, so x = 12 passes through the
    // child's centre. Its top is at 2 + 0.5 = 2.5, and user data 9 tells it from its sibling.
    const auto child = w.raycast({ 12, 10, 0 }, { 12, -10, 0 });
    ASSERT_TRUE(child);
    EXPECT_EQ(child->collider, right);
    EXPECT_EQ(child->body, b);
    EXPECT_EQ(child->user_data, 9u);
    EXPECT_NEAR(child->point.y, 2.5f, 1e-3f);

    EXPECT_FALSE(w.raycast({ 0, 10, 0 }, { 0, 20, 0 }));
}

// One rejected description: attempt tries to add it to a fresh world, and the error message must
// contain mentions. Body, collider and vehicle ids are different types, so the attempts return the
// raw number to fit one table.
struct BadCase {
    const char* name;
    std::function<Result<std::uint32_t>(PhysicsWorld&)> attempt;
    const char* mentions;
    friend void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }
};

// Starts from the default description and applies one change, so a rejection can be put down to
// that change. The id is unwrapped on success and the error is passed on untouched.
Result<std::uint32_t> body_with(std::function<void(BodyDesc&)> change, PhysicsWorld& w)
{
    BodyDesc d;
    change(d);
    auto r = w.add_body(d);
    if (!r)
        return tl::unexpected(r.error());
    return r->value;
}

Result<std::uint32_t> collider_with(Shape shape, PhysicsWorld& w, BodyId body = {})
{
    auto r = w.add_collider({ std::move(shape), false, body, {}, 0 });
    if (!r)
        return tl::unexpected(r.error());
    return r->value;
}

class BadDescs : public ::testing::TestWithParam<BadCase> { };

TEST_P(BadDescs, AreErrorsNamingTheField)
{
    PhysicsWorld w;
    const auto r = GetParam().attempt(w);
    ASSERT_FALSE(r);
    EXPECT_THAT(r.error().message, HasSubstr(GetParam().mentions));
    // The world is still usable.
    w.step(dt);
    // A default body must still be accepted after the refusal and a step, which shows that the
    // failed call left nothing half-added that gets in the way.
    EXPECT_TRUE(w.add_body({}));
}

INSTANTIATE_TEST_SUITE_P(Table, BadDescs,
    ::testing::Values(
        BadCase { "zero_mass", [](PhysicsWorld& w) { return body_with([](BodyDesc& d) { d.mass = 0; }, w); },
            "mass" },
        BadCase { "nan_mass", [](PhysicsWorld& w) { return body_with([](BodyDesc& d) { d.mass = NAN; }, w); },
            "mass" },
        BadCase { "negative_drag",
            [](PhysicsWorld& w) { return body_with([](BodyDesc& d) { d.linear_drag = -1; }, w); },
            "linear_drag" },
        BadCase { "nan_rotation",
            [](PhysicsWorld& w) { return body_with([](BodyDesc& d) { d.pose.rotation.x = NAN; }, w); },
            "pose" },
        BadCase { "flat_box",
            [](PhysicsWorld& w) {
                return collider_with(BoxShape { { 1, 0, 1 } }, w);
            },
            "half_extents" },
        BadCase { "negative_box",
            [](PhysicsWorld& w) {
                return collider_with(BoxShape { { 1, -1, 1 } }, w);
            },
            "half_extents" },
        BadCase {
            "zero_radius", [](PhysicsWorld& w) { return collider_with(SphereShape { 0 }, w); }, "radius" },
        BadCase { "capsule_radius",
            [](PhysicsWorld& w) {
                return collider_with(CapsuleShape { -1, 2, 1 }, w);
            },
            "radius" },
        BadCase { "empty_mesh", [](PhysicsWorld& w) { return collider_with(MeshShape {}, w); }, "mesh" },
        BadCase { "mesh_index_past_end",
            [](PhysicsWorld& w) {
                // Three vertices allow indices 0 to 2, so 3 is the first value past the end, and
                // the message has to name it.
                return collider_with(MeshShape { { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 0, 1 } }, { 0, 1, 3 } }, w);
            },
            "index 3" },
        BadCase { "unknown_body",
            [](PhysicsWorld& w) { return collider_with(SphereShape { 1 }, w, BodyId { 999 }); }, "body 999" },
        BadCase { "vehicle_without_wheels",
            [](PhysicsWorld& w) -> Result<std::uint32_t> {
                VehicleDesc d = car_preset();
                // Starts from a preset that works elsewhere in these tests, so the missing wheels
                // are the one thing left to complain about.
                d.wheels.clear();
                auto r = w.add_vehicle(d);
                if (!r)
                    return tl::unexpected(r.error());
                return r->value;
            },
            "wheel" },
        BadCase { "vehicle_zero_mass",
            [](PhysicsWorld& w) -> Result<std::uint32_t> {
                VehicleDesc d = car_preset();
                d.mass = 0;
                auto r = w.add_vehicle(d);
                if (!r)
                    return tl::unexpected(r.error());
                return r->value;
            },
            "mass" }),
    [](const auto& row) { return std::string(row.param.name); });

TEST(Bodies, UnknownAndStaleIdsAreErrorsNotCrashes)
{
    PhysicsWorld w;
    const BodyId b = add_box(w, {});
    ASSERT_TRUE(w.remove_body(b));
    // Removing twice is the simplest stale id: the first call succeeds, and the same id must then
    // be refused.
    EXPECT_FALSE(w.remove_body(b));
    EXPECT_FALSE(w.set_velocity(b, { 1, 0, 0 }));
    EXPECT_FALSE(w.transform(b));
    EXPECT_FALSE(w.remove_collider(ColliderId { 12345 }));
    const VehicleId car = *w.add_vehicle(car_preset());
    // The chassis body belongs to its vehicle and cannot be removed on its own; the way to get rid
    // of it is remove_vehicle.
    EXPECT_THAT(w.remove_body(w.vehicle_body(car)).error().message, HasSubstr("vehicle"));
    ASSERT_TRUE(w.remove_vehicle(car));
    EXPECT_FALSE(w.chassis_transform(car));
    // The speed comes back as a plain number with no room for an error, so an id that no longer
    // exists reads as 0.
    EXPECT_EQ(w.speed_kmh(car), 0.0f);
}

TEST(Bodies, StaticMeshCarriesBodies)
{
    PhysicsWorld w;
    // Two triangles: a 20 m square at y = 0.
    MeshShape quad { { { -10, 0, -10 }, { 10, 0, -10 }, { 10, 0, 10 }, { -10, 0, 10 } },
        { 0, 2, 1, 0, 3, 2 } };
    // Both triangles are wound so that their normals point up: from vertex 0 the edges (20, 0, 20)
    // and (20, 0, 0) have a cross product along +y. The empty body id makes the mesh static.
    ASSERT_TRUE(w.add_collider({ quad, false, {}, {}, 0 }));
    const BodyId b = add_box(w, { 0, 2, 0 });
    for (int i = 0; i < 100; ++i)
        w.step(dt);
    EXPECT_NEAR(w.transform(b)->position.y, 0.5f, 0.05f);
}

// Positions of a busy scene hashed bit for bit.
std::uint64_t run_scene()
{
    PhysicsWorld w;
    add_ground(w);
    (void)w.add_collider({ BoxShape { glm::vec3(2.0f) }, true, {}, { { 0, 1, 8 }, {} }, 0 });
    std::vector<BodyId> bodies;
    // Twelve unit boxes in four columns and three layers. The spacing of 1.1 across and 1.2 up
    // leaves small gaps, so they drop onto each other and produce many contacts.
    for (int i = 0; i < 12; ++i)
        bodies.push_back(
            add_box(w, { static_cast<float>(i % 4) * 1.1f, 1.0f + static_cast<float>(i / 4) * 1.2f, 3 }));
    const VehicleId car = *w.add_vehicle(car_preset());
    (void)w.reset(car, { { 0, 1, -5 }, {} });
    std::uint64_t h = 1469598103934665603ull;
    // Works on the raw bits, so a difference in the last bit of a float changes the result. The
    // multiplication after each xor makes the order of the values matter too.
    const auto mix = [&](float f) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &f, sizeof bits);
        h = (h ^ bits) * 1099511628211ull;
    };
    for (int i = 0; i < 300; ++i) {
        (void)w.set_input(car, { 1.0f, 0.0f, i > 100 ? 0.3f : 0.0f, false });
        w.step(dt);
        // Events are mixed in the order they are reported, so the same contacts in a different
        // order also count as a difference.
        for (const ContactEvent& e : w.take_events())
            mix(static_cast<float>(e.a.value + e.b.value * 31u));
    }
    for (const BodyId b : bodies) {
        const Pose p = *w.transform(b);
        for (int k = 0; k < 3; ++k)
            mix(p.position[k]);
        mix(p.rotation.w);
    }
    const Pose c = *w.chassis_transform(car);
    for (int k = 0; k < 3; ++k)
        mix(c.position[k]);
    return h;
}

TEST(Determinism, SameInputsGiveIdenticalPositions)
{
    EXPECT_EQ(run_scene(), run_scene());
}

} // namespace
} // namespace engine::physics

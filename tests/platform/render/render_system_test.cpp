// The scene side of rendering, headless: what frame the components describe.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/render/components.h"
#include "platform/render/render_system.h"

namespace {

using namespace engine;
using namespace engine::render;

// Each test gets its own world and render system, so objects, UI passes and animation state don't
// carry over; only the class registration is shared.
struct RenderSystemTest : ::testing::Test {
    static void SetUpTestSuite()
    {
        // The comma expression runs the registration and stores true. Being a local static it runs
        // once per process, even if suite set-up is repeated, as with --gtest_repeat.
        static const bool once = (register_classes(registry()), true);
        (void)once;
    }
    World world;
    RenderSystem system { nullptr, "/nonexistent/font.ttf" }; // headless; a missing font is logged, not fatal
};

// Of the four objects only the child may yield a draw item: the parent has no renderer, one object
// is inactive and one has its component disabled.
TEST_F(RenderSystemTest, MeshesFollowTheirObjectsAndSkipInactiveOnes)
{
    Object& parent = world.create_object("Parent");
    parent.transform().local_position = { 10, 0, 0 };
    parent.transform().local_scale = Vec3(2.0f);
    Object& child = world.create_object("Child", &parent);
    child.transform().local_position = { 1, 0, 0 };
    auto& m = child.add_component<MeshRenderer>();
    m.primitive = Primitive::Sphere;
    m.size = { 1, 3, 1 };
    m.color = { 0.5f, 0.25f, 1, 1 };
    m.pattern = Pattern::Checker;
    m.castShadows = false;
    Object& hidden = world.create_object("Hidden");
    hidden.add_component<MeshRenderer>();
    hidden.set_active(false);
    Object& disabled = world.create_object("Disabled");
    disabled.add_component<MeshRenderer>().set_enabled(false);

    const Frame f = system.build_frame(world);
    ASSERT_EQ(f.items.size(), 1u);
    const DrawItem& d = f.items[0];
    // World x = 10 + 2 * 1; the mirrored z keeps x; the y axis is 2 (parent) x 3 (size).
    EXPECT_NEAR(d.model[3][0], 12.0f, 1e-4f);
    EXPECT_NEAR(glm::length(glm::vec3(d.model[1])), 6.0f, 1e-4f);
    // All scales here are positive, so only the mirrored axis can make the determinant negative;
    // its size is 2 x 2 x 2 from the parent times 3 from the mesh size, 24.
    EXPECT_LT(glm::determinant(d.model), 0.0f); // the left-handed scene is mirrored for the renderer
    EXPECT_EQ(d.material.pattern, Pattern::Checker);
    EXPECT_EQ(d.material.color, glm::vec4(0.5f, 0.25f, 1, 1));
    EXPECT_FALSE(d.cast_shadows);
    // Items need a usable mesh id even when there is no renderer to upload to.
    EXPECT_NE(d.mesh, MeshId {});
    EXPECT_EQ(system.font(), nullptr);
}

// Builds frames from one growing world, so the cameras of each step stay in place for the next.
TEST_F(RenderSystemTest, CamerasSortByDepthAndSeeTheirRightOnTheRight)
{
    // Picture-in-picture views: each draws over a part of the screen.
    const int depths[] = { 5, -1, 2 };
    for (int depth : depths) {
        auto& cam = world.create_object("Cam").add_component<Camera>();
        cam.depth = depth;
        cam.viewport = { 0.5f, 0.5f, 0.5f, 0.5f };
    }
    const Frame f = system.build_frame(world);
    ASSERT_EQ(f.cameras.size(), 3u);
    EXPECT_EQ(f.cameras[0].depth, -1);
    EXPECT_EQ(f.cameras[1].depth, 2);
    EXPECT_EQ(f.cameras[2].depth, 5);

    // One that clears the whole screen hides those drawn before it, not the
    // one drawn over it; one that draws over the picture hides nothing.
    world.create_object("Over").add_component<Camera>().depth = 3;
    // The world now holds five cameras, at depths 5, -1, 2, 3 and 4. The full-screen one at 3
    // removes -1 and 2, and the overlay at 4 removes nothing because it does not clear, which
    // leaves 3, 4 and 5.
    auto& overlay = world.create_object("Overlay").add_component<Camera>();
    overlay.depth = 4;
    overlay.clear = false;
    const Frame g = system.build_frame(world);
    ASSERT_EQ(g.cameras.size(), 3u);
    EXPECT_EQ(g.cameras[0].depth, 3);
    EXPECT_EQ(g.cameras[1].depth, 4);
    EXPECT_EQ(g.cameras[2].depth, 5);

    // A point ahead and to the camera's right must land right of the centre
    // and in front of it (negative z in view space).
    Object& o = world.create_object("Turned");
    o.transform().set_euler_angles({ 0, 90, 0 }); // now looking along +x, right is -z
    auto& cam = o.add_component<Camera>();
    const Vec3 ahead_right
        = o.transform().position() + o.transform().forward() * 10.0f + o.transform().right() * 2.0f;
    // The point is 10 ahead and 2 to the right, so view space should give about (2, 0, -10). A
    // view that forgot the mirrored z would put it on the left, with a negative x.
    const Vec4 v = cam.view().view * Vec4(to_render_space(ahead_right), 1);
    EXPECT_GT(v.x, 1.0f);
    EXPECT_LT(v.z, -9.0f);
}

// Covers three things in one frame: which light counts, how the environment's fog is carried over,
// and the order of UI passes.
TEST_F(RenderSystemTest, FirstLightAndEnvironmentSetTheLightingAndUiPassesRunInOrder)
{
    Object& sun = world.create_object("Sun");
    sun.transform().set_euler_angles({ 90, 0, 0 }); // straight down
    auto& l = sun.add_component<Light>();
    l.color = { 1, 0.5f, 0, 1 };
    l.intensity = 2.0f;
    l.shadows = false;
    auto& env = sun.add_component<Environment>();
    env.fogStart = 10;
    env.fogEnd = 20;
    // Must not win over the sun: the expected colour (2, 1, 0) is the first light's (1, 0.5, 0)
    // times its intensity of 2.
    world.create_object("Second").add_component<Light>().intensity = 0.1f;

    std::vector<int> order;
    system.set_drawable_size({ 640, 360 });
    // The passes capture the local vector by reference while the system outlives this body, so
    // build_frame may only run inside the test.
    system.add_ui_pass([&](Frame& f, glm::ivec2 size) {
        order.push_back(1);
        f.ui.emplace_back(UiRect { { 0, 0, static_cast<float>(size.x), 10 } });
    });
    system.add_ui_pass([&](Frame&, glm::ivec2) { order.push_back(2); });

    const Frame f = system.build_frame(world);
    EXPECT_NEAR(f.lighting.sun_direction.y, -1.0f, 1e-4f);
    EXPECT_EQ(f.lighting.sun_color, glm::vec3(2, 1, 0));
    EXPECT_FALSE(f.lighting.shadows);
    EXPECT_EQ(f.lighting.fog_start, 10.0f);
    EXPECT_EQ(f.lighting.fog_end, 20.0f);
    EXPECT_EQ(order, (std::vector<int> { 1, 2 }));
    ASSERT_EQ(f.ui.size(), 1u);
    // The width of the first pass's rectangle, which shows that the size set on the system reaches
    // the passes.
    EXPECT_EQ(f.ui[0].rect.rect.z, 640.0f);
}

// The bus is both pitched and turned, so a shadow that simply copied its rotation would tilt and
// fail.
TEST_F(RenderSystemTest, BlobShadowsLieFlatUnderTheirObjectTurnedWithItsHeading)
{
    Object& bus = world.create_object("Bus");
    bus.transform().local_position = { 5, 1.75f, 2 };
    bus.transform().set_euler_angles({ 10, 90, 0 }); // nose a little down, heading along +x
    auto& b = bus.add_component<BlobShadow>();
    b.size = { 3, 11 };
    // Brings the shadow from the object's origin at 1.75 down to the ground.
    b.offset = { 0, -1.75f, 0 };
    b.opacity = 2.0f;

    const Frame f = system.build_frame(world);
    ASSERT_EQ(f.blobs.size(), 1u);
    const ShadowBlob& s = f.blobs[0];
    // An offset turned with the 10 degree pitch moves 1.75 x sin 10°, about 0.30, along x, and the
    // tolerance leaves room for that.
    EXPECT_NEAR(s.centre.x, 5.0f, 0.35f);
    EXPECT_NEAR(s.centre.z, -2.0f, 1e-4f) << "render axes mirror z";
    EXPECT_NEAR(s.centre.y, 0.03f, 0.03f);
    // The axes are half extents, 11 / 2 and 3 / 2. A length merely projected from the pitched body
    // would be 5.5 x cos 10°, about 5.42, and fail.
    EXPECT_NEAR(s.axis_z.x, 5.5f, 1e-3f) << "half its length, along the heading";
    EXPECT_NEAR(s.axis_z.y, 0.0f, 1e-6f) << "flat, whatever the pitch";
    EXPECT_NEAR(glm::length(s.axis_x), 1.5f, 1e-3f);
    EXPECT_NEAR(glm::dot(s.axis_x, s.axis_z), 0.0f, 1e-4f);
    EXPECT_EQ(s.opacity, 1.0f) << "clamped";
}

TEST_F(RenderSystemTest, SnowfallFillsTheAirAroundTheCameraAndFallsAsTimeRuns)
{
    Object& cam = world.create_object("Camera");
    // Far from the origin on purpose: snow placed around the world's centre would be some 300
    // units away and fail the distance check.
    cam.transform().local_position = { 300, 20, -40 };
    cam.add_component<Camera>();
    auto& env = world.create_object("Sky").add_component<Environment>();
    env.snowfall = 600;
    const Frame before = system.build_frame(world);
    ASSERT_EQ(before.billboards.size(), 600u);
    const glm::vec3 eye = to_render_space(Vec3(300, 20, -40));
    for (const Billboard& b : before.billboards)
        ASSERT_LT(glm::length(b.position - eye), 60.0f);
    system.animate(world, 0.5f);
    const Frame after = system.build_frame(world);
    int fell = 0;
    // Compares flakes by index, so it relies on both frames listing them in the same order.
    for (std::size_t i = 0; i < after.billboards.size(); ++i)
        fell += after.billboards[i].position.y < before.billboards[i].position.y ? 1 : 0;
    EXPECT_GT(fell, 550) << "all but the ones wrapped back to the top";
    env.snowfall = 100000;
    EXPECT_EQ(system.build_frame(world).billboards.size(), 4000u) << "capped";
    env.snowfall = 0;
    EXPECT_TRUE(system.build_frame(world).billboards.empty());
}

// The table checks how many particles live after a number of fixed steps; the part after it checks
// their motion.
TEST_F(RenderSystemTest, ParticlesBurstRateLifetimeAndGravity)
{
    struct Case {
        const char* what;
        int burst;
        float rate;
        bool loop;
        float duration;
        int frames; // of 0.1 s
        std::size_t expected;
    };
    // At 10 per second each 0.1 s step emits one particle. The last row stops at 3 because only
    // the steps at 0.1, 0.2 and 0.3 s fit within 0.35 s, and ten steps are too few for those to
    // expire.
    const Case cases[] = {
        { "burst only", 12, 0, true, 1, 1, 12 },
        { "rate 10/s for 0.5 s", 0, 10, true, 1, 5, 5 },
        { "lifetime drops the oldest", 0, 10, true, 1, 25, 11 }, // ages 0 .. 1.0 s live
        { "non-looping stops after its duration", 0, 10, false, 0.35f, 10, 3 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh world per row keeps animate from advancing the particles of earlier rows.
        World w;
        auto& p = w.create_object("Fx").add_component<ParticleSystem>();
        // The fields are set between stop and play so that emission starts with this row's values
        // and not with the defaults.
        p.stop();
        p.burst = c.burst;
        p.rate = c.rate;
        p.loop = c.loop;
        p.duration = c.duration;
        p.lifetime = 1.05f; // clear of float drift at whole tenths
        p.play();
        for (int i = 0; i < c.frames; ++i)
            system.animate(w, 0.1f);
        EXPECT_EQ(p.particle_count(), c.expected);
    }

    auto& p = world.create_object("Fall").add_component<ParticleSystem>();
    p.stop();
    p.burst = 1;
    p.rate = 0;
    // Without a starting speed only gravity moves the particle, and the 5 s lifetime outlasts the
    // simulated second.
    p.speed = 0;
    p.gravity = 1.0f;
    p.lifetime = 5;
    p.play();
    for (int i = 0; i < 10; ++i)
        system.animate(world, 0.1f);
    const Frame f = system.build_frame(world);
    ASSERT_EQ(f.billboards.size(), 1u);
    // The exact fall is 4.905. Summing ten Euler steps gives 5.40 or 4.41 depending on the update
    // order, about 0.49 off, which the tolerance covers.
    EXPECT_NEAR(f.billboards[0].position.y, -0.5f * 9.81f, 0.6f); // about g t^2 / 2 after 1 s
}

} // namespace

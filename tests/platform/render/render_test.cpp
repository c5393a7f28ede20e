/*
 * Checks the parts of rendering that need no GL context: mesh generation, shader text, viewport,
 * culling, quality and shadow arithmetic, and text decoding and layout, plus the error from a
 * window that cannot get OpenGL. Most groups are tables of named cases run through one
 * parameterised test body, so a new case usually needs only a new row. The font tests share one
 * font loaded per suite, while the other tests build their own input. Results are compared with
 * values worked out by hand or with geometric rules such as winding and containment.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/render/font.h"
#include "platform/render/frame_math.h"
#include "platform/render/mesh.h"
#include "platform/render/renderer.h"
#include "platform/render/shader_source.h"
#include "platform/render/window.h"

using namespace engine::render;

namespace {

// --- Meshes ------------------------------------------------------------

struct MeshCase {
    const char* name;
    // A callable and not a finished mesh, so the geometry is built inside the test and not while
    // the table is being registered.
    std::function<MeshData()> make;
    glm::vec3 extent; // full size along each axis; negative: not checked (odd segment counts)
    bool closed; // convex solid: every face must point away from the centre

    // GoogleTest finds this by argument-dependent lookup and prints the row's name in failure
    // messages instead of the raw bytes.
    friend void PrintTo(const MeshCase& c, std::ostream* os) { *os << c.name; }
};

class MeshTest : public ::testing::TestWithParam<MeshCase> { };

// One set of rules for every primitive: complete triangles, matching attribute arrays, centred
// extents, unit normals, texture coordinates within 0 to 1, and outward winding.
TEST_P(MeshTest, CentredUnitSizedAndWoundOutwards)
{
    const MeshCase& c = GetParam();
    const MeshData m = c.make();
    ASSERT_FALSE(m.indices.empty());
    ASSERT_EQ(m.indices.size() % 3, 0u);
    // With equal array sizes, the later range check of an index against the positions covers the
    // normals too.
    ASSERT_EQ(m.normals.size(), m.positions.size());
    ASSERT_EQ(m.uvs.size(), m.positions.size());

    // Starts inverted so that the first vertex sets both bounds.
    glm::vec3 lo(1e9f), hi(-1e9f);
    for (const auto& p : m.positions) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    for (int a = 0; a < 3; ++a) {
        if (c.extent[a] < 0.0f)
            continue;
        EXPECT_NEAR(hi[a] - lo[a], c.extent[a], 1e-4f) << "axis " << a;
        // The two bounds are opposite numbers exactly when the mesh is centred on that axis, so
        // their sum must be zero.
        EXPECT_NEAR(hi[a] + lo[a], 0.0f, 1e-4f) << "axis " << a << " not centred";
    }
    for (const auto& n : m.normals)
        EXPECT_NEAR(glm::length(n), 1.0f, 1e-4f);
    for (const auto& uv : m.uvs) {
        EXPECT_GE(std::min(uv.x, uv.y), -1e-5f);
        EXPECT_LE(std::max(uv.x, uv.y), 1.0f + 1e-5f);
    }

    int degenerate = 0;
    for (std::size_t t = 0; t < m.indices.size(); t += 3) {
        const std::uint32_t i0 = m.indices[t], i1 = m.indices[t + 1], i2 = m.indices[t + 2];
        ASSERT_LT(std::max({ i0, i1, i2 }), m.positions.size());
        const glm::vec3 a = m.positions[i0], b = m.positions[i1], cc = m.positions[i2];
        // The cross product points to the side from which a, b, cc run counter-clockwise, and its
        // length is twice the triangle's area.
        const glm::vec3 face = glm::cross(b - a, cc - a);
        if (glm::length(face) < 1e-7f) {
            ++degenerate; // the pole rows of a lathe collapse to a point
            continue;
        }
        // Left unnormalised because only the sign of the dot product is used.
        const glm::vec3 mean_normal = m.normals[i0] + m.normals[i1] + m.normals[i2];
        // Counter-clockwise front faces agree with the vertex normals ...
        EXPECT_GT(glm::dot(face, mean_normal), 0.0f) << "triangle " << t / 3 << " winds against its normals";
        // ... and, on a closed convex solid, point away from the centre.
        if (c.closed) {
            // The centroid doubles as the outward direction because the mesh is centred on the
            // origin. That holds only for convex solids, hence the flag.
            EXPECT_GT(glm::dot(face, (a + b + cc) / 3.0f), 0.0f) << "triangle " << t / 3 << " faces inwards";
        }
    }
    // Skipped triangles are limited to half, so a collapsed mesh cannot pass by having nothing
    // checked. A lathe of just two rows with a pole at each end loses one triangle of each quad
    // and reaches exactly that half.
    EXPECT_LE(degenerate * 2, static_cast<int>(m.indices.size() / 3));
}

// The plane and the quad are not marked closed: they pass through the origin, so the outward test
// would give zero for their faces. Zero segments must be raised to a usable minimum and still
// produce a valid solid.
INSTANTIATE_TEST_SUITE_P(Primitives, MeshTest,
    ::testing::Values(MeshCase { "box", [] { return make_box(); }, { 1, 1, 1 }, true },
        MeshCase { "cylinder_odd", [] { return make_cylinder(7); }, { -1, 1, -1 }, true },
        MeshCase { "cylinder", [] { return make_cylinder(16); }, { 1, 1, 1 }, true },
        MeshCase { "sphere", [] { return make_sphere(8, 16); }, { 1, 1, 1 }, true },
        MeshCase { "capsule", [] { return make_capsule(16, 4); }, { 0.5f, 1, 0.5f }, true },
        MeshCase { "plane", [] { return make_plane(); }, { 1, 0, 1 }, false },
        MeshCase { "quad", [] { return make_quad(); }, { 1, 1, 0 }, false },
        MeshCase { "sphere_clamped_to_minimum", [] { return make_sphere(0, 0); }, { -1, 1, -1 }, true }),
    [](const auto& row) { return std::string(row.param.name); });

// A 7-sided cylinder is not symmetric about X or Z; its rim still sits at
// radius 0.5.
TEST(MeshTest, OddCylinderReachesRadiusHalf)
{
    const MeshData m = make_cylinder(7);
    float r = 0.0f;
    // Distance from the Y axis, which does not depend on how the seven corners are turned.
    for (const auto& p : m.positions)
        r = std::max(r, std::hypot(p.x, p.z));
    EXPECT_NEAR(r, 0.5f, 1e-5f);
}

// --- Window ------------------------------------------------------------

TEST(WindowTest, NoGlCapableVideoIsAClearErrorToRunHeadless)
{
    // SDL's dummy driver has no OpenGL: the same path as a machine without one.
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    // The driver override is removed right after this call, before an assertion can return early
    // and leave it set for later tests.
    auto w = Window::create(WindowDesc {});
    ::unsetenv("SDL_VIDEODRIVER");
    ASSERT_FALSE(w);
    EXPECT_THAT(w.error().message, ::testing::HasSubstr("run headless"));
}

// --- Shader sources ----------------------------------------------------

TEST(ShaderSource, EveryBodyIsEmbeddedWithoutAVersionLine)
{
    const auto& all = embedded_shaders();
    EXPECT_GE(all.size(), 10u);
    for (const auto& s : all) {
        EXPECT_FALSE(s.body.empty()) << s.name;
        // The bodies must stay free of a version line because with_glsl_header puts one in front,
        // and GLSL allows #version only at the start.
        EXPECT_EQ(s.body.find("#version"), std::string_view::npos) << s.name;
        // This built-in output is absent from both targets, core 3.30 and ES 3.00; a fragment
        // shader has to declare its own.
        EXPECT_EQ(s.body.find("gl_FragColor"), std::string_view::npos) << s.name;
    }
    EXPECT_FALSE(shader_body("mesh.frag").empty());
    // An unknown name gives an empty body, so callers have to test for emptiness.
    EXPECT_TRUE(shader_body("missing.frag").empty());
}

// The version must be the very first text. ES fragment shaders also have no default precision for
// float, so that target gets a precision line before the body.
TEST(ShaderSource, HeaderComesFirstForEachTarget)
{
    EXPECT_THAT(with_glsl_header("void main() { }", GlslTarget::Desktop330),
        ::testing::StartsWith("#version 330 core\nvoid main"));
    EXPECT_THAT(with_glsl_header("void main() { }", GlslTarget::WebGl300Es),
        ::testing::StartsWith("#version 300 es\nprecision highp float;\nvoid main"));
}

// --- Frame arithmetic --------------------------------------------------

struct ViewportCase {
    const char* name;
    // Left, top or bottom offset, width and height are fractions of the drawable, in the order x,
    // y, width, height.
    glm::vec4 normalized;
    glm::ivec4 pixels;

    friend void PrintTo(const ViewportCase& c, std::ostream* os) { *os << c.name; }
};

class ViewportTest : public ::testing::TestWithParam<ViewportCase> { };

TEST_P(ViewportTest, MapsToDrawablePixels)
{
    EXPECT_EQ(viewport_pixels(GetParam().normalized, { 1280, 720 }), GetParam().pixels);
}

// The inset row gives 0.75 x 1280 = 960 and 0.05 x 720 = 36. A view running past the right edge is
// cut to what remains, 1280 - 1152 = 128, and one wholly outside ends with width 0, never a
// negative one.
INSTANTIATE_TEST_SUITE_P(Table, ViewportTest,
    ::testing::Values(ViewportCase { "full", { 0, 0, 1, 1 }, { 0, 0, 1280, 720 } },
        ViewportCase { "picture_in_picture", { 0.75f, 0.05f, 0.2f, 0.25f }, { 960, 36, 256, 180 } },
        ViewportCase { "clamped_at_right", { 0.9f, 0, 0.5f, 1 }, { 1152, 0, 128, 720 } },
        ViewportCase { "off_screen", { 1.2f, 0, 0.5f, 1 }, { 1280, 0, 0, 720 } }),
    [](const auto& row) { return std::string(row.param.name); });

TEST(FrameMath, UiClipBecomesBottomLeftScissor)
{
    // 100 px from the top, 50 high, on a 720 px drawable: rows 570..620 from the bottom.
    EXPECT_EQ(scissor_from_ui_clip({ 10, 100, 200, 50 }, { 1280, 720 }), glm::ivec4(10, 570, 200, 50));
    // Half of this clip hangs off the top left. The visible part is 50 x 50, and its lower edge is
    // 720 - 50 = 670 from the bottom.
    EXPECT_EQ(scissor_from_ui_clip({ -50, -50, 100, 100 }, { 1280, 720 }), glm::ivec4(0, 670, 50, 50));
}

// The result lists indices into the submitted cameras. Numbers 0 and 2 share depth 2 and keep
// their order, which needs a stable sort.
TEST(FrameMath, CamerasDrawByDepthKeepingSubmissionOrderForTies)
{
    std::vector<CameraView> cams(4);
    cams[0].depth = 2;
    cams[1].depth = -1;
    cams[2].depth = 2;
    cams[3].depth = 0;
    EXPECT_THAT(camera_order(cams), ::testing::ElementsAre(1u, 3u, 0u, 2u));
}

// The size is half the visible height, so 10 reaches the top edge, and an aspect of 2 puts the
// right edge at 20. The tested point is therefore the corner (1, 1) after division by w.
TEST(FrameMath, OrthographicProjectionShowsOrthoSizeAboveCentre)
{
    CameraView c;
    c.orthographic = true;
    c.ortho_size = 10.0f;
    const glm::vec4 top = projection(c, 2.0f) * glm::vec4(20, 10, -5, 1);
    EXPECT_NEAR(top.x / top.w, 1.0f, 1e-5f);
    EXPECT_NEAR(top.y / top.w, 1.0f, 1e-5f);
}

struct CullCase {
    const char* name;
    glm::vec3 centre;
    float radius;
    // A sphere that merely touches the volume counts as visible; culling it would make objects
    // vanish at the screen's edge.
    bool visible;
};

class FrustumTest : public ::testing::TestWithParam<CullCase> { };

// A 90 degree camera at the origin looking down -Z, seeing 1 to 100 m.
TEST_P(FrustumTest, CullsOnlySpheresWhollyOutside)
{
    const glm::mat4 vp = glm::perspective(glm::radians(90.0f), 1.0f, 1.0f, 100.0f);
    EXPECT_EQ(
        sphere_in_frustum(frustum_planes(vp), GetParam().centre, GetParam().radius), GetParam().visible);
}

INSTANTIATE_TEST_SUITE_P(Table, FrustumTest,
    ::testing::Values(CullCase { "ahead", { 0, 0, -10 }, 1, true },
        CullCase { "behind", { 0, 0, 10 }, 1, false },
        CullCase { "short_of_the_near_plane_but_reaching_past_it", { 0, 0, -0.2f }, 1, true },
        CullCase { "left_outside", { -20, 0, -10 }, 1, false },
        CullCase { "straddling_the_left_edge", { -10.5f, 0, -10 }, 1, true },
        CullCase { "beyond_the_far_plane", { 0, 0, -102 }, 1, false },
        CullCase { "huge_around_the_camera", { 0, 0, 0 }, 500, true }),
    [](const auto& row) { return std::string(row.param.name); });

// Uneven scaling would turn the sphere into an ellipsoid, so the radius grows by the largest
// factor to keep enclosing it: 0.5 x 3 = 1.5. The local centre is scaled before it is moved,
// giving y = 3.
TEST(FrameMath, WorldBoundsFollowTranslationAndTheLargestScale)
{
    const glm::mat4 m = glm::scale(glm::translate(glm::mat4(1), { 5, 0, 0 }), { 1, 3, 2 });
    const Sphere s = world_bounds(m, { { 0, 1, 0 }, 0.5f });
    EXPECT_NEAR(s.centre.x, 5.0f, 1e-5f);
    EXPECT_NEAR(s.centre.y, 3.0f, 1e-5f);
    EXPECT_NEAR(s.radius, 1.5f, 1e-5f);
}

struct QualityCase {
    const char* name;
    // Left at its defaults, this lets the renderer choose; a value set here must win over the
    // automatic choice.
    RendererDesc desc;
    bool software;
    glm::ivec2 drawable;
    Quality want;

    friend void PrintTo(const QualityCase& c, std::ostream* os) { *os << c.name; }
};

class QualityTest : public ::testing::TestWithParam<QualityCase> { };

TEST_P(QualityTest, PicksResolutionSmoothingAndShadowsByGlAndPixels)
{
    const QualityCase& k = GetParam();
    const Quality q = choose_quality(k.desc, k.software, k.drawable);
    // Exact comparison is fine because 0.5, 0.75 and 1 are exact in binary.
    EXPECT_EQ(q.scene_scale, k.want.scene_scale);
    EXPECT_EQ(q.antialias, k.want.antialias);
    EXPECT_EQ(q.blob_shadows, k.want.blob_shadows);
}

// On software GL the pixel count decides the scale: 844 x 390 = 329160 stays at full size in
// either orientation, while 1000 x 401 = 401000 is halved. An empty drawable has zero pixels and
// keeps full scale.
INSTANTIATE_TEST_SUITE_P(Table, QualityTest,
    ::testing::Values(
        QualityCase { "gpu_desktop", {}, false, { 2560, 1440 }, { 1.0f, Antialias::Msaa, false } },
        QualityCase { "software_desktop", {}, true, { 1280, 720 }, { 0.5f, Antialias::Fxaa, true } },
        QualityCase { "software_phone_landscape", {}, true, { 844, 390 }, { 1.0f, Antialias::Fxaa, true } },
        QualityCase { "software_phone_portrait", {}, true, { 390, 844 }, { 1.0f, Antialias::Fxaa, true } },
        QualityCase { "software_just_over", {}, true, { 1000, 401 }, { 0.5f, Antialias::Fxaa, true } },
        QualityCase { "software_asked_full_scale", { .scene_scale = 1.0f }, true, { 1280, 720 },
            { 1.0f, Antialias::Fxaa, true } },
        QualityCase { "asked_everything",
            { .shadows = ShadowMode::Map, .antialias = Antialias::Off, .scene_scale = 0.75f }, true,
            { 1280, 720 }, { 0.75f, Antialias::Off, false } },
        QualityCase { "gpu_asked_blobs", { .shadows = ShadowMode::Blobs }, false, { 1280, 720 },
            { 1.0f, Antialias::Msaa, true } },
        QualityCase { "empty_drawable", {}, true, { 0, 0 }, { 1.0f, Antialias::Fxaa, true } }),
    [](const auto& c) { return std::string(c.param.name); });

// Maps clip space from -1..1 to 0..1 on all three axes, so a point is inside the shadow map when
// every component lies between 0 and 1.
glm::vec3 to_shadow_uvz(const glm::mat4& m, glm::vec3 p)
{
    const glm::vec4 c = m * glm::vec4(p, 1);
    return glm::vec3(c) / c.w * 0.5f + 0.5f;
}

TEST(FrameMath, SunShadowCoversTheSetCentreAndItsSurroundings)
{
    Lighting l;
    l.sun_direction = { -0.5f, -1.0f, -0.3f };
    l.shadow_radius = 20.0f;
    l.shadow_centre = glm::vec3(100, 0, -40);
    // No camera is needed here because the lighting sets its own shadow centre.
    const glm::mat4 m = sun_view_projection(l, nullptr, 2048);
    for (const glm::vec3 p : { glm::vec3(100, 0, -40), glm::vec3(110, 5, -30), glm::vec3(90, 0, -50) }) {
        const glm::vec3 s = to_shadow_uvz(m, p);
        EXPECT_GT(std::min({ s.x, s.y, s.z }), 0.0f);
        EXPECT_LT(std::max({ s.x, s.y, s.z }), 1.0f);
    }
    // Higher up along the light's path is nearer the sun: smaller depth.
    EXPECT_LT(to_shadow_uvz(m, glm::vec3(100, 0, -40) - l.sun_direction * 3.0f).z,
        to_shadow_uvz(m, glm::vec3(100, 0, -40)).z);
    // 100 units to the side is far beyond the radius of 20, so the map is not simply huge.
    EXPECT_GT(to_shadow_uvz(m, glm::vec3(200, 0, -40)).x, 1.0f);
}

TEST(FrameMath, SunShadowFollowsAheadOfTheCameraAndSnapsToTexels)
{
    Lighting l;
    l.shadow_radius = 30.0f;
    CameraView c;
    c.view = glm::lookAt(glm::vec3(0, 2, 0), glm::vec3(0, 2, -1), glm::vec3(0, 1, 0)); // looking along -Z
    const glm::mat4 m = sun_view_projection(l, &c, 1024);
    const glm::vec3 ahead = to_shadow_uvz(m, { 0, 0, -25 });
    const glm::vec3 behind = to_shadow_uvz(m, { 0, 0, 25 });
    EXPECT_TRUE(ahead.x > 0 && ahead.x < 1 && ahead.y > 0 && ahead.y < 1);
    // A map centred on the camera with radius 30 would hold both points at distance 25. Losing the
    // one behind proves that the covered area is pushed forward.
    EXPECT_FALSE(behind.x > 0 && behind.x < 1 && behind.y > 0 && behind.y < 1);

    // Moving the camera a fraction of a texel keeps a world point on the
    // same texel position: the map does not swim.
    CameraView moved = c;
    // Shifting the world by -0.004 in x equals moving the camera by +0.004. If 1024 texels span 60
    // units, one texel is about 0.059, so the move is a small part of it.
    moved.view = glm::translate(c.view, glm::vec3(-0.004f, 0, 0));
    const glm::mat4 m2 = sun_view_projection(l, &moved, 1024);
    const glm::vec3 p { 3, 0, -10 };
    const float texel = 1.0f / 1024.0f;
    const float shift = std::abs(to_shadow_uvz(m, p).x - to_shadow_uvz(m2, p).x);
    // Even a tiny move can cross a snapping boundary, so a jump of one whole texel is allowed, but
    // nothing in between.
    EXPECT_TRUE(shift < 1e-4f || std::abs(shift - texel) < 1e-4f) << shift / texel << " texels";
}

// --- Text --------------------------------------------------------------

TEST(Utf8, DecodesAndReplacesMalformedBytes)
{
    // One, two and three byte sequences. C3 A9 contributes the bits 00011 and 101001, which join
    // to E9.
    EXPECT_EQ(decode_utf8("A\xC3\xA9\xE2\x82\xAC"), std::u32string(U"A\u00E9\u20AC"));
    EXPECT_EQ(decode_utf8("\xF0\x9F\x9A\x97"), std::u32string(U"\U0001F697"));
    EXPECT_EQ(decode_utf8("a\xC3"), std::u32string(U"a\uFFFD")); // cut short
    // These two bytes would spell a slash in a longer form than needed. Each rejected byte gets
    // its own replacement, and decoding resumes at the next byte.
    EXPECT_EQ(decode_utf8("\xC0\xAF"), std::u32string(U"\uFFFD\uFFFD")); // overlong
    EXPECT_EQ(decode_utf8("\xED\xA0\x80z"), std::u32string(U"\uFFFD\uFFFD\uFFFDz")); // surrogate
    EXPECT_EQ(decode_utf8("\xFF"), std::u32string(U"\uFFFD"));
}

// Loads the font once per suite, since every test only reads it. TextAlignTest inherits this
// set-up but is a suite of its own, so the load and the release run again for it.
class FontTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        auto f = Font::load("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
        ASSERT_TRUE(f) << f.error().message;
        s_font = new Font(std::move(*f));
    }
    static void TearDownTestSuite()
    {
        delete s_font;
        s_font = nullptr;
    }
    static const Font& font() { return *s_font; }

private:
    static inline Font* s_font = nullptr;
};

// The game's font lacks some of the baked characters (U+FFFD among them):
// they are left out, the rest laid out as usual (loading it used to write
// past stb_truetype's glyph table, which the sanitizer build catches).
TEST(GameFont, LoadsWithoutTheGlyphsItLacks)
{
    auto f = Font::load("/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf");
    ASSERT_TRUE(f) << f.error().message;
    const glm::vec2 level = f->measure("Level 10", 24);
    EXPECT_GT(level.x, 60);
    EXPECT_NEAR(level.y, 24, 6);
    // Exact equality holds because the absent character must add nothing at all to the width.
    EXPECT_EQ(f->measure("Level 10\xEF\xBF\xBF", 24).x, level.x) << "a character it lacks takes no room";
}

TEST_F(FontTest, MissingFileIsAClearError)
{
    auto f = Font::load("/nonexistent/font.ttf");
    ASSERT_FALSE(f);
    EXPECT_THAT(f.error().message, ::testing::HasSubstr("/nonexistent/font.ttf"));
}

TEST_F(FontTest, MeasureScalesWithSizeAndCountsLines)
{
    const glm::vec2 small = font().measure("Driving Academy", 20.0f);
    const glm::vec2 big = font().measure("Driving Academy", 40.0f);
    EXPECT_GT(small.x, 100.0f);
    // Layout is linear in the requested size, so one baked font serves every size.
    EXPECT_NEAR(big.x, 2.0f * small.x, 0.01f);
    EXPECT_FLOAT_EQ(small.y, 20.0f);
    const glm::vec2 two = font().measure("Driving\nAcademy", 20.0f);
    // Each line is exactly as high as the text size, so two lines at 20 measure 40, and the width
    // is that of the longest line.
    EXPECT_FLOAT_EQ(two.y, 40.0f);
    EXPECT_LT(two.x, small.x);
    EXPECT_FLOAT_EQ(font().measure("", 20.0f).x, 0.0f);
}

TEST_F(FontTest, Latin1GlyphsAreBakedAndUnknownOnesShowAReplacement)
{
    // Accented capitals are wider than nothing and differ from the fallback.
    const float e_acute = font().measure("\xC3\x89", 30.0f).x; // É
    // This font does have a replacement glyph, so an unknown character takes up room here, unlike
    // in the GameFont test.
    const float unknown = font().measure("\xE4\xB8\x80", 30.0f).x; // a CJK ideograph
    EXPECT_GT(e_acute, 5.0f);
    EXPECT_GT(unknown, 5.0f);
    // Quads are counted per character and not per byte: two bytes of UTF-8 make one quad.
    EXPECT_EQ(font().layout(UiText { "\xC3\x89" }).size(), 1u);
}

struct AlignCase {
    const char* name;
    Align h, v;
    // Shares of the free space, from 0 for the start to 1 for the end, and not pixels.
    float expect_left, expect_top; // of the laid-out text's box, from the rect's origin

    friend void PrintTo(const AlignCase& c, std::ostream* os) { *os << c.name; }
};

// The parameter comes in through WithParamInterface because FontTest already derives from Test,
// and TestWithParam would bring in a second copy.
class TextAlignTest : public FontTest, public ::testing::WithParamInterface<AlignCase> { };

TEST_P(TextAlignTest, LaysTheLineOutWithinItsRect)
{
    const AlignCase& c = GetParam();
    UiText t;
    t.text = "Hello";
    t.size_px = 32.0f;
    t.rect = { 100, 50, 400, 200 };
    t.h_align = c.h;
    t.v_align = c.v;
    const auto quads = font().layout(t);
    ASSERT_EQ(quads.size(), 5u);
    const float width = font().measure("Hello", 32.0f).x;
    // The pen starts at the box's left; glyph ink begins within a few pixels.
    const float left = quads.front().rect.x;
    float top = 1e9f, bottom = -1e9f;
    for (const auto& q : quads) {
        top = std::min(top, q.rect.y);
        bottom = std::max(bottom, q.rect.y + q.rect.w);
    }
    // Free space is the rectangle minus the text. Vertically that is 200 - 32 = 168, so centred
    // text starts at 50 + 84 = 134 and end-aligned text at 218.
    const float want_left = 100.0f + c.expect_left * (400.0f - width);
    const float want_top = 50.0f + c.expect_top * (200.0f - 32.0f);
    EXPECT_NEAR(left, want_left, 4.0f);
    // Ink of "Hello" lies within the line box.
    EXPECT_GE(top, want_top - 1.0f);
    EXPECT_LE(bottom, want_top + 32.0f + 1.0f);
    // Catches squashed glyphs, which would pass the two bounds above.
    EXPECT_GT(bottom - top, 16.0f);
}

INSTANTIATE_TEST_SUITE_P(Table, TextAlignTest,
    ::testing::Values(AlignCase { "top_left", Align::Start, Align::Start, 0.0f, 0.0f },
        AlignCase { "centre_middle", Align::Centre, Align::Centre, 0.5f, 0.5f },
        AlignCase { "bottom_right", Align::End, Align::End, 1.0f, 1.0f }),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(FontTest, EachLineOfCentredTextIsCentredOnItsOwn)
{
    UiText t;
    t.text = "iii\nWWWWWW";
    t.size_px = 24.0f;
    t.rect = { 0, 0, 600, 100 };
    t.h_align = Align::Centre;
    const auto quads = font().layout(t);
    // Three narrow letters and six wide ones; the line break produces no quad, so index 3 is the
    // first W and index 8 the last.
    ASSERT_EQ(quads.size(), 9u);
    const float first_line_left = quads[0].rect.x;
    const float second_line_left = quads[3].rect.x;
    // Had the block been centred as a whole, both lines would start at the same x. Centred
    // separately, the narrow line starts further right.
    EXPECT_GT(first_line_left, second_line_left + 20.0f);
    EXPECT_NEAR(quads[3].rect.y, quads[8].rect.y, 1.0f);
    EXPECT_GT(quads[3].rect.y, quads[0].rect.y + 12.0f); // second line is lower
}

} // namespace

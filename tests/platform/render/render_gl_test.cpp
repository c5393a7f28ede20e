// Pixel checks of the renderer on a real (software) GL context; CTest runs
// this under Xvfb.
#include <cmath>
#include <optional>

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/log.h"
#include "platform/render/mesh.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"

using namespace engine::render;

namespace {

// Draws small scenes into a hidden 256 x 192 window and checks colours in the pixels read back. A
// test fills a Frame with cameras, lighting, meshes and UI commands, renders it and probes points
// whose colour follows from the geometry. The fixture's renderer is shared by a suite's tests, so
// fonts, meshes and scene scale set on it outlast the test that set them. Tests that need other
// renderer settings create a second renderer beside it and draw to the same window size.
constexpr glm::ivec2 k_size { 256, 192 };

// One hidden window and renderer for the whole suite: contexts are slow to make.
class RenderGlTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        WindowDesc d;
        d.size = k_size;
        d.hidden = true;
        d.vsync = false;
        d.resizable = false;
        auto w = Window::create(d);
        // ASSERT returns from this function on failure, so nothing below runs without a window.
        ASSERT_TRUE(w) << w.error().message;
        s_window.emplace(std::move(*w));
        // Made after the window, whose GL context it needs.
        auto r = Renderer::create({ .shadow_map_px = 1024,
            .shadows = ShadowMode::Map,
            .antialias = Antialias::Off,
            .scene_scale = 1.0f });
        ASSERT_TRUE(r) << r.error().message;
        s_renderer.emplace(std::move(*r));
        s_plane = s_renderer->upload(make_plane());
        s_box = s_renderer->upload(make_box());
    }
    static void TearDownTestSuite()
    {
        // The reverse of creation: the renderer lets go of its GL objects while the window's
        // context still exists.
        s_renderer.reset();
        s_window.reset();
    }

    Image draw(const Frame& f)
    {
        // Renders at the window's drawable size and reads the result back at once, so the image
        // belongs to this frame.
        const glm::ivec2 size = s_window->drawable_size();
        s_renderer->render(f, size);
        return s_renderer->read_pixels();
    }

    // A camera 10 m above the origin looking straight down, -Z up on screen.
    static CameraView top_down()
    {
        CameraView c;
        // The up vector cannot be +Y here: it would be parallel to the view direction and lookAt
        // would have no sideways axis to build.
        c.view = glm::lookAt(glm::vec3(0, 10, 0), glm::vec3(0), glm::vec3(0, 0, -1));
        c.orthographic = true;
        // Half the visible height in metres: 10 m over 192 px is 19.2 px per metre, and the 256 px
        // width shows 13.3 m.
        c.ortho_size = 5.0f;
        return c;
    }

    // Sun and ambient add up to 1, so a white surface facing straight up comes out at 255 without
    // clipping. Tests change single fields of the result for their own case.
    static Lighting plain_light()
    {
        Lighting l;
        l.sun_direction = { 0, -1, 0 };
        l.sun_color = glm::vec3(0.6f);
        l.ambient = glm::vec3(0.4f);
        l.fog_end = 0.0f; // no fog
        l.shadows = false;
        return l;
    }

    static inline std::optional<Window> s_window;
    static inline std::optional<Renderer> s_renderer;
    // Filled by uploads to s_renderer; tests with a renderer of their own upload their meshes to
    // that one.
    static inline MeshId s_plane, s_box;
};

int channel(const Image& img, int x, int y, int c)
{
    return img.at(x, y)[c];
}

// Compares red, green and blue, each within tol, and ignores alpha. The 8-bit channels are widened
// to int before the subtraction, so it can go negative without wrapping.
bool is_colour(glm::u8vec4 px, glm::ivec3 want, int tol = 6)
{
    return std::abs(px.r - want.r) <= tol && std::abs(px.g - want.g) <= tol && std::abs(px.b - want.b) <= tol;
}

TEST_F(RenderGlTest, ReadPixelsIsTopRowFirst)
{
    Frame f;
    // A band over the top 20 rows. In an image stored bottom row first it would cover rows 172 to
    // 191, and both colour probes would fail.
    f.ui.push_back({ UiRect { { 0, 0, 256, 20 }, { 1, 0, 0, 1 } } });
    const Image img = draw(f);
    ASSERT_EQ(img.width, k_size.x);
    ASSERT_EQ(img.height, k_size.y);
    EXPECT_TRUE(is_colour(img.at(128, 5), { 255, 0, 0 }));
    EXPECT_TRUE(is_colour(img.at(128, 180), { 0, 0, 0 }));
}

TEST_F(RenderGlTest, FullySunlitWhitePlaneShowsAmbientPlusSun)
{
    Frame f;
    f.cameras.push_back(top_down());
    f.lighting = plain_light();
    // The unit plane scaled to 20 m covers the whole 13.3 m by 10 m view.
    f.items.push_back({ s_plane, glm::scale(glm::mat4(1), glm::vec3(20, 1, 20)), Material {} });
    const Image img = draw(f);
    // Ambient 0.4 * (0.75 + 0.25 * n.y) + sun 0.6 = 1.0: white.
    EXPECT_TRUE(is_colour(img.at(128, 96), { 255, 255, 255 }, 3));
}

TEST_F(RenderGlTest, BoxCastsAShadowOnThePlane)
{
    Frame f;
    CameraView c = top_down();
    f.cameras.push_back(c);
    f.lighting = plain_light();
    f.lighting.shadows = true;
    // At 45 degrees the light moves 1 m towards +X for each metre it falls, so the shadow reaches
    // as far past the box as the box is high.
    f.lighting.sun_direction = glm::normalize(glm::vec3(1, -1, 0)); // light travels towards +X
    f.lighting.shadow_radius = 8.0f;
    f.items.push_back({ s_plane, glm::scale(glm::mat4(1), glm::vec3(20, 1, 20)), Material {} });
    f.items.push_back(
        { s_box, glm::translate(glm::mat4(1), glm::vec3(-2, 0.5f, 0)), Material { { 1, 0, 0, 1 } } });
    const Image img = draw(f);
    // 256 px across 13.3 m: about 19 px per metre; the origin is the centre.
    const auto px = [](float x_m) { return static_cast<int>(128.0f + x_m * 192.0f / 10.0f); };
    // The probes fall on columns 108, 60 and 176 of the middle row: 128 - 19.2, for example,
    // truncates to 108.
    const int shadowed = channel(img, px(-1.0f), 96, 1); // just beyond the box, downwind
    const int lit_upwind = channel(img, px(-3.5f), 96, 1);
    const int lit_far = channel(img, px(2.5f), 96, 1);
    EXPECT_LT(shadowed, lit_upwind - 60);
    // With cosine shading the slanted sun gives 0.4 + 0.6 * 0.71 = 0.82, about 210, so a lit plane
    // is only just above 200. In full shadow only the ambient 0.4 is left, about 102.
    EXPECT_GT(lit_far, 200);

    // The same scene drawn again without shadows shows that the dark spot was the shadow and not
    // the box itself.
    f.lighting.shadows = false;
    const Image no_shadow = draw(f);
    EXPECT_GT(channel(no_shadow, px(-1.0f), 96, 1), 200);
}

TEST_F(RenderGlTest, EmissiveIgnoresLightAndFogReachesItsColourAtTheEnd)
{
    Frame f;
    f.cameras.push_back(top_down());
    f.lighting = plain_light();
    // With no light at all a normal material would come out black, so the expected 51, 204, 102
    // can only be the material's own 0.2, 0.8, 0.4 times 255.
    f.lighting.sun_color = glm::vec3(0);
    f.lighting.ambient = glm::vec3(0);
    Material glow { { 0.2f, 0.8f, 0.4f, 1 } };
    glow.emissive = true;
    f.items.push_back({ s_plane, glm::scale(glm::mat4(1), glm::vec3(20, 1, 20)), glow });
    EXPECT_TRUE(is_colour(draw(f).at(128, 96), { 51, 204, 102 }, 3));

    // The plane is 10 m from the camera: past fog_end it is all fog.
    f.lighting.fog_color = { 0.5f, 0.25f, 1.0f };
    // Setting fog_end above zero also switches on the fog that plain_light turned off. Emissive
    // surfaces take fog like others: 0.5, 0.25, 1 becomes 128, 64, 255.
    f.lighting.fog_start = 2.0f;
    f.lighting.fog_end = 9.0f;
    EXPECT_TRUE(is_colour(draw(f).at(128, 96), { 128, 64, 255 }, 3));
    // Fog stays on but starts 10 m behind the plane, so the plane keeps its own colour.
    f.lighting.fog_start = 20.0f;
    f.lighting.fog_end = 40.0f;
    EXPECT_TRUE(is_colour(draw(f).at(128, 96), { 51, 204, 102 }, 3));
}

TEST_F(RenderGlTest, HigherDepthCameraDrawsLastInItsViewport)
{
    Frame f;
    f.lighting = plain_light();
    Material red { { 1, 0, 0, 1 } };
    red.emissive = true;
    // Large enough to fill the main camera's view, so a pixel that is not red was painted by the
    // other camera.
    f.items.push_back({ s_plane, glm::scale(glm::mat4(1), glm::vec3(100, 1, 100)), red });
    CameraView main = top_down();
    CameraView sky_only = top_down();
    sky_only.view = glm::lookAt(glm::vec3(0, 10, 0), glm::vec3(0, 20, 0), glm::vec3(0, 0, -1)); // looks up
    // Fractions of the window with y counted from the bottom, unlike image rows: y from 0.5 up is
    // rows 0 to 95.
    sky_only.viewport = { 0.5f, 0.5f, 0.5f, 0.5f }; // top right quadrant
    sky_only.depth = 5;
    // Drawn in this order, the main camera would paint red over the quadrant; sorting by depth
    // puts sky_only last.
    f.cameras = { sky_only, main }; // submitted out of order
    const Image img = draw(f);
    EXPECT_TRUE(is_colour(img.at(40, 150), { 255, 0, 0 })); // bottom left: main camera
    EXPECT_FALSE(is_colour(img.at(220, 20), { 255, 0, 0 }, 60)); // top right: the sky camera on top
    EXPECT_GT(channel(img, 220, 20, 2), 100); // sky is blue-ish
}

// One row of the fill table. The amount may lie outside 0 to 1, as two rows check, and the probes
// keep clear of the fill's edge so that rounding cannot decide them.
struct FillCase {
    const char* name;
    FillMode mode;
    float amount;
    // Probes at (x, y) as fractions of the rect, and whether each is filled.
    std::vector<std::pair<glm::vec2, bool>> probes;

    friend void PrintTo(const FillCase& c, std::ostream* os) { *os << c.name; }
};

// A suite of its own for gtest, so the inherited set-up and tear-down run again around it with a
// fresh window and renderer.
class UiFillTest : public RenderGlTest, public ::testing::WithParamInterface<FillCase> { };

TEST_P(UiFillTest, FillsTheRightPart)
{
    const FillCase& c = GetParam();
    const glm::vec4 rect { 28, 16, 200, 160 };
    Frame f;
    f.ui.push_back({ UiRect { rect, { 0, 1, 0, 1 }, 0.0f, c.mode, c.amount } });
    const Image img = draw(f);
    for (const auto& [at, filled] : c.probes) {
        // rect holds x, y, width, height, so z and w scale the fractions. A probe at 0.2 lands on
        // column 28 + 0.2 * 200 = 68, left of the edge that a 0.3 horizontal fill has at 88.
        const int x = static_cast<int>(rect.x + at.x * rect.z);
        const int y = static_cast<int>(rect.y + at.y * rect.w);
        EXPECT_EQ(is_colour(img.at(x, y), { 0, 255, 0 }), filled) << "at " << at.x << ", " << at.y;
    }
}

// Probe y runs downwards, so a vertical fill of 0.25 covers fractions 0.75 to 1: 0.9 is filled and
// 0.6 is not. A radial fill of 0.3 sweeps 108 degrees clockwise from the top, which takes in the
// right side at 90 but not the bottom at 180.
INSTANTIATE_TEST_SUITE_P(Table, UiFillTest,
    ::testing::Values(FillCase { "none_ignores_amount", FillMode::None, 0.0f, { { { 0.1f, 0.1f }, true } } },
        FillCase { "horizontal_from_left", FillMode::Horizontal, 0.3f,
            { { { 0.2f, 0.5f }, true }, { { 0.4f, 0.5f }, false } } },
        FillCase { "vertical_from_bottom", FillMode::Vertical, 0.25f,
            { { { 0.5f, 0.9f }, true }, { { 0.5f, 0.6f }, false } } },
        FillCase { "radial_clockwise_from_top", FillMode::Radial360, 0.3f,
            { { { 0.6f, 0.2f }, true }, { { 0.9f, 0.5f }, true }, { { 0.4f, 0.2f }, false },
                { { 0.5f, 0.9f }, false } } },
        FillCase { "amount_clamped_above_one", FillMode::Radial360, 7.0f,
            { { { 0.45f, 0.1f }, true }, { { 0.1f, 0.5f }, true } } },
        FillCase {
            "amount_clamped_below_zero", FillMode::Horizontal, -1.0f, { { { 0.05f, 0.5f }, false } } }),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(RenderGlTest, RoundedCornersAndClipAndPainterOrder)
{
    Frame f;
    f.ui.push_back({ UiRect { { 20, 20, 100, 100 }, { 1, 0, 0, 1 }, 30.0f } });
    // Drawn later, half clipped away.
    f.ui.push_back({ UiRect { { 60, 60, 100, 100 }, { 0, 0, 1, 1 } }, glm::vec4(0, 0, 110, 192) });
    const Image img = draw(f);
    // The corner's circle has its centre at (50, 50) and radius 30; this pixel is about 38 px from
    // it.
    EXPECT_TRUE(is_colour(img.at(23, 23), { 0, 0, 0 })); // outside the rounded corner
    EXPECT_TRUE(is_colour(img.at(40, 70), { 255, 0, 0 })); // inside the red
    EXPECT_TRUE(is_colour(img.at(80, 80), { 0, 0, 255 })); // blue over red
    // Inside the blue rect and outside the red one, so only the clip at x = 110 keeps it black.
    EXPECT_TRUE(is_colour(img.at(130, 130), { 0, 0, 0 })); // clipped
}

// Nested rounded shapes, as a steering wheel's: the inner disc's corners join
// the outer disc's batch, and the bar's flat middle must still draw over them.
TEST_F(RenderGlTest, ARoundedBarDrawsOverTheDiscsUnderIt)
{
    Frame f;
    // A radius of half the side turns a square into a disc. Both discs are centred on (128, 96),
    // with radii 96 and 76.
    f.ui.push_back({ UiRect { { 32, 0, 192, 192 }, { 1, 0, 0, 1 }, 96.0f } });
    f.ui.push_back({ UiRect { { 52, 20, 152, 152 }, { 0, 1, 0, 1 }, 76.0f } });
    f.ui.push_back({ UiRect { { 68, 86, 120, 20 }, { 0, 0, 1, 1 }, 10.0f } });
    const Image img = draw(f);
    EXPECT_TRUE(is_colour(img.at(128, 96), { 0, 0, 255 })); // the bar's middle
    EXPECT_TRUE(is_colour(img.at(128, 50), { 0, 255, 0 })); // the inner disc
    // 88 px above the centre, between the two radii.
    EXPECT_TRUE(is_colour(img.at(128, 8), { 255, 0, 0 })); // the outer ring
}

TEST_F(RenderGlTest, TextWithoutAFontIsSkippedButRectsStillDraw)
{
    Frame f;
    // The last value is the font index. Other tests add fonts to this shared renderer, so it must
    // stay above the ones they use.
    f.ui.push_back({ UiText {
        "no font", { 0, 0 }, 30.0f, { 1, 1, 1, 1 }, Align::Start, Align::Start, { 0, 0, 256, 100 }, 3 } });
    f.ui.push_back({ UiRect { { 0, 150, 50, 20 }, { 1, 1, 0, 1 } } });
    const auto before = engine::log::last_seq();
    const Image img = draw(f);
    EXPECT_TRUE(is_colour(img.at(10, 160), { 255, 255, 0 }));
    EXPECT_TRUE(is_colour(img.at(20, 15), { 0, 0, 0 }));
    auto lines = engine::log::lines_since(before);
    // Counts whatever was logged since `before`, so an unrelated message during the draw would
    // fail this as well.
    EXPECT_EQ(lines.size(), 1u);
    draw(f);
    EXPECT_EQ(engine::log::lines_since(before).size(), 1u) << "warned only once";
}

TEST_F(RenderGlTest, TextDrawsInItsColourWithinItsRect)
{
    // Needs the DejaVu fonts installed at this path; without them the test fails here.
    auto font = Font::load("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
    ASSERT_TRUE(font) << font.error().message;
    const int index = s_renderer->add_font(*font);
    Frame f;
    // Centred in the left half of the window, so text placed in the whole window instead would
    // spill past column 128.
    UiText t { "Hi", { 0, 0 }, 60.0f, { 1, 1, 1, 1 }, Align::Centre, Align::Centre, { 0, 0, 128, 192 },
        index };
    f.ui.push_back({ t });
    const Image img = draw(f);
    int left = 0, right = 0;
    for (int y = 0; y < k_size.y; ++y)
        for (int x = 0; x < k_size.x; ++x)
            if (img.at(x, y).r > 200)
                (x < 128 ? left : right)++;
    // Only nearly white pixels count; the soft glyph edges fall below 200 and are left out.
    EXPECT_GT(left, 300);
    EXPECT_EQ(right, 0);
}

TEST_F(RenderGlTest, ScaledSceneFillsTheWindowUnderFullResolutionUi)
{
    Frame f;
    f.cameras.push_back(top_down());
    f.lighting = plain_light();
    f.items.push_back({ s_plane, glm::scale(glm::mat4(1), glm::vec3(20, 1, 20)), Material {} });
    f.ui.push_back({ UiRect { { 100, 80, 1, 1 }, { 1, 0, 0, 1 } } }); // one window pixel
    // The scene is now drawn at 128 x 96 and must be stretched to the window. Left unstretched, it
    // could not reach both opposite corners probed below.
    s_renderer->set_scene_scale(0.5f);
    const Image img = draw(f);
    // Restored before the checks, since later tests draw with the same renderer at full scale.
    s_renderer->set_scene_scale(1.0f);
    for (const glm::ivec2 p : { glm::ivec2(1, 1), glm::ivec2(254, 190), glm::ivec2(128, 96) })
        EXPECT_TRUE(is_colour(img.at(p.x, p.y), { 255, 255, 255 }, 3)) << p.x << "," << p.y;
    // A UI drawn at half scale could not hold a single window pixel: the red would blur or spread
    // to column 101.
    EXPECT_TRUE(is_colour(img.at(100, 80), { 255, 0, 0 }));
    EXPECT_TRUE(is_colour(img.at(101, 80), { 255, 255, 255 }, 3)) << "the UI is not scaled";
}

// Glyphs and rects draw with different programs and are batched across
// each other only where nothing drawn in between overlaps.
TEST_F(RenderGlTest, UiBatchingKeepsThePainterOrderOfOverlappingQuads)
{
    auto font = Font::load("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
    ASSERT_TRUE(font) << font.error().message;
    const int index = s_renderer->add_font(*font);
    const auto label = [&](glm::vec4 rect) {
        return UiCommand { UiText {
            "WW", { 0, 0 }, 40.0f, { 1, 1, 1, 1 }, Align::Centre, Align::Centre, rect, index } };
    };
    Frame f;
    // Gathering all the labels into one batch after the rects would bring this one out on top of
    // the red.
    f.ui.push_back(label({ 0, 0, 128, 96 })); // top left, then covered
    f.ui.push_back({ UiRect { { 0, 0, 128, 96 }, { 1, 0, 0, 1 } } });
    // Shares only the edge x = 128 with the red rect. Nothing overlaps it, so it may move between
    // batches without a visible change.
    f.ui.push_back(label({ 128, 0, 128, 96 })); // top right, beside the red
    f.ui.push_back(label({ 0, 96, 128, 96 })); // bottom left, under the blue
    f.ui.push_back({ UiRect { { 0, 96, 128, 96 }, { 0, 0, 1, 1 } } });
    // Same place as the label under the blue, but this one must stay after the blue rect, so the
    // two cannot share a batch.
    f.ui.push_back(label({ 0, 96, 128, 96 })); // and again, over it
    const Image img = draw(f);
    // The box is x, y, width, height with the far edges left out, so neighbouring boxes share no
    // pixel.
    const auto count = [&](glm::ivec4 box, glm::ivec3 colour) {
        int n = 0;
        for (int y = box.y; y < box.y + box.w; ++y)
            for (int x = box.x; x < box.x + box.z; ++x)
                n += is_colour(img.at(x, y), colour, 40) ? 1 : 0;
        return n;
    };
    EXPECT_EQ(count({ 0, 0, 128, 96 }, { 255, 255, 255 }), 0) << "the first label stays under the red";
    EXPECT_GT(count({ 128, 0, 128, 96 }, { 255, 255, 255 }), 200);
    EXPECT_GT(count({ 0, 96, 128, 96 }, { 255, 255, 255 }), 200) << "the last label is over the blue";
}

TEST_F(RenderGlTest, CoarserLevelOfDetailDrawsWhenSmallAndCulledItemsDrawNothing)
{
    const MeshData full = make_sphere(10, 16), low = make_sphere(4, 6);
    const MeshId sphere = s_renderer->upload(full);
    const MeshId coarse = s_renderer->upload(low);
    // Below 20 px of radius on screen the renderer swaps in the coarse mesh.
    s_renderer->set_lod(sphere, coarse, 20.0f);
    s_renderer->set_lod(coarse, sphere, 20.0f); // would loop: ignored
    CameraView c;
    c.view = glm::lookAt(glm::vec3(0, 0, 5), glm::vec3(0), glm::vec3(0, 1, 0));
    Frame f;
    f.cameras.push_back(c);
    f.lighting = plain_light();
    const auto triangles_at = [&](glm::vec3 at) {
        // Replaces the single item on every call. The draw has to come before last_stats, which
        // reports on the latest frame.
        f.items = { { sphere, glm::translate(glm::mat4(1), at), Material {} } };
        draw(f);
        return s_renderer->last_stats().triangles - 1; // less the sky
    };
    const int full_count = static_cast<int>(full.indices.size() / 3);
    const int low_count = static_cast<int>(low.indices.size() / 3);
    EXPECT_EQ(triangles_at({ 0, 0, 3 }), full_count) << "near: about 40 px of radius";
    // 65 m from the camera instead of 2 m, so the 40 px shrink to between 1 and 2, far below the
    // limit of 20.
    EXPECT_EQ(triangles_at({ 0, 0, -60 }), low_count) << "far: a few px";
    EXPECT_EQ(triangles_at({ 0, 0, 20 }), 0) << "behind the camera";
}

TEST_F(RenderGlTest, BlobShadowsDarkenTheGroundUnderTheirCastersWhenShadowsAreOn)
{
    auto blobs = Renderer::create(
        { .shadows = ShadowMode::Blobs, .antialias = Antialias::Off, .scene_scale = 1.0f });
    ASSERT_TRUE(blobs) << blobs.error().message;
    const MeshId plane = blobs->upload(make_plane());
    Frame f;
    f.cameras.push_back(top_down());
    f.lighting = plain_light();
    f.lighting.shadows = true;
    f.items.push_back({ plane, glm::scale(glm::mat4(1), glm::vec3(20, 1, 20)), Material {} });
    // Centred at x = 2 with a half-width of 1 m along x and 1.5 m along z, and a darkness of 0.6.
    // The probes at 2.0, 2.8 and 3.2 are its middle, near its rim and just outside it.
    f.blobs.push_back({ { 2, 0, 0 }, { 1, 0, 0 }, { 0, 0, 1.5f }, 0.6f });
    const auto px = [](float x_m) { return static_cast<int>(128.0f + x_m * 192.0f / 10.0f); };
    // Reads f by reference, so the later change to f.lighting takes effect here too.
    const auto green_at = [&](Renderer& r, float x_m) {
        r.render(f, s_window->drawable_size());
        return channel(r.read_pixels(), px(x_m), 96, 1);
    };
    // Full white less 0.6 leaves 0.4, which is 102.
    EXPECT_NEAR(green_at(*blobs, 2.0f), 255 * 0.4, 8) << "the middle, at its full darkness";
    EXPECT_GT(green_at(*blobs, 2.8f), green_at(*blobs, 2.0f) + 40) << "softer towards its rim";
    EXPECT_GT(green_at(*blobs, 3.2f), 250) << "nothing beyond its size";
    EXPECT_GT(green_at(*s_renderer, 2.0f), 250) << "a renderer with the shadow map draws no blobs";
    f.lighting.shadows = false;
    EXPECT_GT(green_at(*blobs, 2.0f), 250);
}

// Standing 2 m above a 20 m ground plane that ends ahead: past its edge the
// land goes on, lit and fogged as the plane is, up to the horizon.
TEST_F(RenderGlTest, LandReachesTheHorizonWithoutAnEdgeAndFogsLikeMeshes)
{
    Frame f;
    CameraView c;
    c.view = glm::lookAt(glm::vec3(0, 2, 0), glm::vec3(0, 2, -10), glm::vec3(0, 1, 0));
    c.far_plane = 1000.0f;
    f.cameras.push_back(c);
    f.lighting = plain_light();
    f.lighting.fog_color = { 1.0f, 0.0f, 1.0f };
    f.lighting.fog_start = 10.0f;
    f.lighting.fog_end = 100.0f;
    // The same colour as the plane's material, so any seam at its edge would come from different
    // light or fog. The alpha of 1 turns the land on.
    f.lighting.horizon_ground = { 0.2f, 0.6f, 0.2f, 1.0f };
    f.lighting.hills_deg = 0.0f;
    // Scaled first and then moved, so the plane runs from below the camera to z = -20.
    f.items.push_back({ s_plane,
        glm::translate(glm::mat4(1), glm::vec3(0, 0, -10)) * glm::scale(glm::mat4(1), glm::vec3(20, 1, 20)),
        Material { { 0.2f, 0.6f, 0.2f, 1 } } });
    const Image img = draw(f);
    // The plane's far edge is 20 m ahead, 16.6 px below the horizon (row 96):
    // rows 114 and 111 are 18.6 m and 21.6 m away, either side of it.
    const glm::u8vec4 on_plane = img.at(128, 114), beyond = img.at(128, 111);
    // The rows are 3 m apart in a fog range of 90 m. If fog rises evenly that is 3% more of it, at
    // most about 7 levels on a channel, so 8 leaves little room for a visible edge.
    for (int ch = 0; ch < 3; ++ch)
        EXPECT_NEAR(on_plane[ch], beyond[ch], 8) << "channel " << ch;
    EXPECT_FALSE(is_colour(beyond, { 255, 0, 255 }, 60)) << "still land";
    EXPECT_TRUE(is_colour(img.at(128, 97), { 255, 0, 255 }, 12)) << "all fog near the horizon";
    EXPECT_TRUE(is_colour(img.at(128, 191), { 51, 153, 51 }, 4)) << "the plane at 3.5 m: unfogged";
    EXPECT_FALSE(is_colour(img.at(128, 2), { 255, 0, 255 }, 60)) << "the sky above";

    // Only the alpha changes, so the same pixel must now show something clearly different from the
    // land.
    f.lighting.horizon_ground.a = 0.0f; // no land: the plane ends at its edge
    EXPECT_FALSE(is_colour(draw(f).at(128, 111), { beyond.r, beyond.g, beyond.b }, 30));
}

// A white plane turned across a black one: without smoothing every pixel
// is one or the other; with it, the slanted edges leave blended steps.
struct AntialiasCase {
    const char* name;
    Antialias antialias;
    float scale;
    bool blends;

    friend void PrintTo(const AntialiasCase& c, std::ostream* os) { *os << c.name; }
};

// Inherits the shared window for its GL context and size, while each case draws with a renderer of
// its own.
class AntialiasTest : public RenderGlTest, public ::testing::WithParamInterface<AntialiasCase> { };

TEST_P(AntialiasTest, SmoothsTheEdgesItShould)
{
    const AntialiasCase& k = GetParam();
    auto r = Renderer::create({ .antialias = k.antialias, .scene_scale = k.scale });
    ASSERT_TRUE(r) << r.error().message;
    const MeshId plane = r->upload(make_plane());
    Frame f;
    f.cameras.push_back(top_down());
    f.lighting = plain_light();
    Material black { { 0, 0, 0, 1 } }, white { { 1, 1, 1, 1 } };
    // Emissive, so shading cannot produce greys and an in-between value can only come from
    // smoothing or scaling.
    black.emissive = white.emissive = true;
    f.items.push_back({ plane, glm::scale(glm::mat4(1), glm::vec3(40, 1, 40)), black });
    // Raised by 0.5 m so that it wins the depth test over the black plane. Turned by 0.4 rad,
    // about 23 degrees, its edges cross the pixel grid at a slant and leave steps to smooth.
    f.items.push_back({ plane,
        glm::translate(glm::mat4(1), glm::vec3(0, 0.5f, 0))
            * glm::rotate(glm::mat4(1), 0.4f, glm::vec3(0, 1, 0))
            * glm::scale(glm::mat4(1), glm::vec3(4, 1, 4)),
        white });
    r->render(f, s_window->drawable_size());
    const Image img = r->read_pixels();
    int blended = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            blended += img.at(x, y).g > 40 && img.at(x, y).g < 215 ? 1 : 0;
    // The renderer must report the mode it was asked for, so a silent change to another mode fails
    // here.
    EXPECT_EQ(r->antialias(), k.antialias);
    if (k.blends)
        EXPECT_GT(blended, 60);
    else
        EXPECT_EQ(blended, 0);
}

// Off is tried only at full scale, where no stretching of the scene can blend the edges by itself.
INSTANTIATE_TEST_SUITE_P(Table, AntialiasTest,
    ::testing::Values(AntialiasCase { "off", Antialias::Off, 1.0f, false },
        AntialiasCase { "fxaa", Antialias::Fxaa, 1.0f, true },
        AntialiasCase { "msaa", Antialias::Msaa, 1.0f, true },
        AntialiasCase { "fxaa_half_resolution", Antialias::Fxaa, 0.5f, true },
        AntialiasCase { "msaa_half_resolution", Antialias::Msaa, 0.5f, true }),
    [](const auto& c) { return std::string(c.param.name); });

} // namespace

// Opens a window, renders a test scene (road, primitives, shadowed sun,
// particles, a picture-in-picture camera and a UI panel with text and fills)
// and writes it as a PNG. Usage: render_smoke OUT.png [--visible]
#include <cstdio>
#include <string>
#include <string_view>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/log.h"
#include "platform/render/font.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"
#include "smoke_scene.h"

using namespace engine::render;

namespace {

// Every mesh is uploaded through r first because draw items carry only the returned ids, so the
// frame has to be rendered by the same renderer, as main does.
Frame build_scene(Renderer& r)
{
    const MeshId plane = r.upload(make_plane());
    const MeshId box = r.upload(make_box());
    const MeshId cylinder = r.upload(make_cylinder(32));
    const MeshId sphere = r.upload(make_sphere(16, 32));
    const MeshId capsule = r.upload(make_capsule(24, 6));

    Frame f;
    CameraView main_cam;
    main_cam.view = glm::lookAt(glm::vec3(6, 7, 16), glm::vec3(0, 0.5f, -6), glm::vec3(0, 1, 0));
    main_cam.fov_y_deg = 55.0f;
    f.cameras.push_back(main_cam);
    CameraView map;
    // Looking straight down, the usual +Y up vector would be parallel to the view direction and
    // give no valid basis, so -Z serves as up and the road runs vertically in the inset.
    map.view = glm::lookAt(glm::vec3(0, 40, -6), glm::vec3(0, 0, -6), glm::vec3(0, 0, -1));
    map.orthographic = true;
    map.ortho_size = 18.0f;
    // Fractions of the drawable, not pixels: the inset starts 76% across and is 20% wide, so it
    // ends at 96%.
    map.viewport = { 0.76f, 0.04f, 0.2f, 0.3f };
    map.depth = 1;
    f.cameras.push_back(map);

    Material grass { { 0.28f, 0.5f, 0.2f, 1 }, Pattern::Noise, 2.0f };
    f.items.push_back({ plane, glm::scale(glm::mat4(1), glm::vec3(200, 1, 200)), grass, false });
    Material road { { 0.2f, 0.2f, 0.22f, 1 }, Pattern::RoadMarkings, 1.0f, { 0.95f, 0.95f, 0.9f, 1 } };
    // Raised by 0.01 because the grass plane lies at y = 0, and coplanar surfaces would fight over
    // the depth test.
    f.items.push_back({ plane,
        glm::scale(glm::translate(glm::mat4(1), { 0, 0.01f, 0 }), glm::vec3(8, 1, 200)), road, false });

    const MeshId shapes[] = { box, cylinder, sphere, capsule };
    const glm::vec4 colours[] = { { 0.85f, 0.2f, 0.15f, 1 }, { 0.2f, 0.45f, 0.9f, 1 },
        { 0.95f, 0.8f, 0.2f, 1 }, { 0.85f, 0.85f, 0.85f, 1 } };
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 3; ++col) {
            // The step of 2 gives only -1 and 1, so the shapes stand at x = ±6.5, ±9.5 and ±12.5
            // and leave the 8-wide road clear.
            for (int side = -1; side <= 1; side += 2) {
                // Shifting by row and column varies the shape between neighbours. The checkered
                // variant needs k == 0 in column 1, which happens only in row 3, since (3 + 1) % 4
                // = 0, once on each side of the road.
                const int k = (row + col) % 4;
                // The meshes are one unit high and centred, so at scale 1.5 a height of 0.75 rests
                // them on the ground.
                const glm::vec3 at(static_cast<float>(side) * (6.5f + 3.0f * static_cast<float>(col)), 0.75f,
                    -3.5f * static_cast<float>(row) + 2.0f);
                Material m { colours[k] };
                if (k == 0 && col == 1)
                    m = Material { colours[k], Pattern::Checker, 0.5f, { 1, 1, 1, 1 } };
                f.items.push_back(
                    { shapes[k], glm::scale(glm::translate(glm::mat4(1), at), glm::vec3(1.5f)), m });
            }
        }
    }
    // A lamp that glows, and a glass block.
    f.items.push_back(
        { sphere, glm::scale(glm::translate(glm::mat4(1), { -4.8f, 3.0f, -4 }), glm::vec3(0.6f)),
            Material { { 1.0f, 0.9f, 0.5f, 1 }, Pattern::None, 1, { 1, 1, 1, 1 }, true }, false });
    f.items.push_back({ box, glm::scale(glm::translate(glm::mat4(1), { 0, 1.0f, -8 }), glm::vec3(2, 2, 1)),
        Material { { 0.5f, 0.8f, 1.0f, 0.4f } } });

    for (int i = 0; i < 12; ++i) {
        const float t = static_cast<float>(i);
        // The puffs climb and shrink with i: the last one, i = 11, is at height 3.05 with size
        // 0.36, so the size stays positive.
        f.billboards.push_back({ { 4.8f + 0.15f * t, 0.3f + 0.25f * t, 1.5f - 0.1f * t }, 0.8f - 0.04f * t,
            { 0.8f, 0.8f, 0.8f, 0.5f }, false });
    }
    // Shares the position of the glowing sphere above, so the two must be moved together.
    f.billboards.push_back({ { -4.8f, 3.0f, -4 }, 2.5f, { 1.0f, 0.7f, 0.3f, 0.6f }, true });

    f.lighting.sun_direction = { -0.7f, -0.75f, -0.35f };
    f.lighting.shadow_radius = 30.0f;

    // The panel's rectangle and colour are the shared constants that render_smoke_check probes, so
    // scene and check change together.
    f.ui.push_back({ UiRect { smoke::k_panel_rect, smoke::k_panel_color, smoke::k_panel_radius } });
    UiText title;
    title.text = "Driving Academy";
    title.size_px = 52.0f;
    title.color = smoke::k_text_color;
    title.rect = smoke::k_panel_rect;
    title.h_align = Align::Centre;
    title.v_align = Align::Centre;
    f.ui.push_back({ title });

    f.ui.push_back({ UiRect { smoke::k_dial_rect, { 0, 0, 0, 0.45f }, 70.0f } });
    // A fill of 0.7 covers 252 degrees clockwise from the top and ends just short of 9 o'clock,
    // which the checker tests at two points.
    f.ui.push_back(
        { UiRect { smoke::k_dial_rect, { 1.0f, 0.55f, 0.1f, 1 }, 70.0f, FillMode::Radial360, 0.7f } });
    // A corner radius of half the side turns the square into a disc.
    f.ui.push_back({ UiRect { { 1120, 60, 100, 100 }, { 0.1f, 0.1f, 0.1f, 1 }, 50.0f } });
    UiText pct;
    pct.text = "70%";
    pct.size_px = 34.0f;
    pct.rect = { 1120, 60, 100, 100 };
    pct.h_align = Align::Centre;
    pct.v_align = Align::Centre;
    f.ui.push_back({ pct });

    f.ui.push_back({ UiRect { { 40, 640, 400, 28 }, { 0, 0, 0, 0.5f }, 14.0f } });
    f.ui.push_back(
        { UiRect { { 40, 640, 400, 28 }, { 0.3f, 0.85f, 0.35f, 1 }, 14.0f, FillMode::Horizontal, 0.62f } });
    UiText label;
    label.text = "Fuel · Ünïcödé ok";
    label.size_px = 22.0f;
    label.rect = { 40, 606, 400, 28 };
    label.v_align = Align::End;
    f.ui.push_back({ label });
    // Clipped: only the left half of this bar shows.
    f.ui.push_back(
        { UiRect { { 480, 640, 200, 28 }, { 0.9f, 0.2f, 0.6f, 1 }, 6.0f }, glm::vec4(480, 600, 100, 100) });
    return f;
}

} // namespace

// Returns 2 for wrong usage, 1 when the window, the renderer or the PNG fails, and 0 once the
// image is written.
int main(int argc, char** argv)
{
    auto log = engine::log::get("smoke");
    if (argc < 2) {
        log->error("usage: render_smoke OUT.png [--visible]");
        return 2;
    }
    const bool visible = argc > 2 && std::string_view(argv[2]) == "--visible";
    WindowDesc desc;
    desc.title = "render smoke";
    desc.size = { smoke::k_width, smoke::k_height };
    desc.resizable = false;
    desc.hidden = !visible;
    desc.vsync = false;
    auto window = Window::create(desc);
    if (!window) {
        log->error("{}", window.error().message);
        return 1;
    }
    // Fixed at full scale because the automatic choice may halve the scene's resolution on
    // software GL, which would change the image being checked.
    auto renderer = Renderer::create({ .scene_scale = 1.0f });
    if (!renderer) {
        log->error("{}", renderer.error().message);
        return 1;
    }
    // A missing font only warns and the picture is still written, but the checker expects more
    // than 1500 text-coloured pixels.
    auto font = Font::load("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
    if (font)
        renderer->add_font(*font);
    else
        log->warn("{}", font.error().message);

    const Frame frame = build_scene(*renderer);
    renderer->render(frame, window->drawable_size());
    // Read before the swap, since GL leaves the back buffer's contents undefined after it.
    const Image img = renderer->read_pixels();
    window->swap();
    if (auto ok = write_png(img, argv[1]); !ok) {
        log->error("{}", ok.error().message);
        return 1;
    }
    log->info(
        "wrote {} ({}x{}, {} draw calls)", argv[1], img.width, img.height, renderer->last_stats().draw_calls);
    return 0;
}

// Frames per second of the renderer at 1280x720: 200 meshes under a shadowed
// sun, a few particles, and a full UI canvas (40 rects, 20 labels). Needs a
// display; run under Xvfb with Mesa's software renderer, vsync off:
//   LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1280x720x24" render_bench
#include <cstdlib>
#include <optional>

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/log.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"

using namespace engine::render;

namespace {

struct Setup {
    std::optional<Window> window;
    std::optional<Renderer> renderer;
    Frame frame;
};

Setup& setup()
{
    static Setup s = [] {
        Setup out;
        WindowDesc d;
        d.size = { 1280, 720 };
        d.hidden = true;
        d.vsync = false;
        d.resizable = false;
        auto w = Window::create(d);
        if (!w) {
            engine::log::get("bench")->error("{}", w.error().message);
            std::exit(1);
        }
        out.window.emplace(std::move(*w));
        auto r = Renderer::create();
        if (!r) {
            engine::log::get("bench")->error("{}", r.error().message);
            std::exit(1);
        }
        out.renderer.emplace(std::move(*r));
        Renderer& ren = *out.renderer;
        if (auto font = Font::load("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))
            ren.add_font(*font);

        const MeshId plane = ren.upload(make_plane());
        const MeshId shapes[] = { ren.upload(make_box()), ren.upload(make_cylinder()),
            ren.upload(make_sphere()), ren.upload(make_capsule()) };
        Frame& f = out.frame;
        CameraView cam;
        cam.view = glm::lookAt(glm::vec3(0, 8, 20), glm::vec3(0, 0, -10), glm::vec3(0, 1, 0));
        f.cameras.push_back(cam);
        f.items.push_back({ plane, glm::scale(glm::mat4(1), glm::vec3(300, 1, 300)),
            Material { { 0.3f, 0.5f, 0.2f, 1 }, Pattern::Noise, 2.0f }, false });
        f.items.push_back({ plane, glm::scale(glm::mat4(1), glm::vec3(8, 1, 300)),
            Material { { 0.2f, 0.2f, 0.22f, 1 }, Pattern::RoadMarkings }, false });
        for (int i = 0; f.items.size() < 200; ++i) {
            const float x = static_cast<float>(i % 14 - 7) * 3.0f + (i % 14 < 7 ? -3.0f : 3.0f);
            const float z = 10.0f - static_cast<float>(i / 14) * 4.0f;
            const glm::vec4 colour(
                0.3f + 0.05f * static_cast<float>(i % 10), 0.4f, 0.8f - 0.05f * static_cast<float>(i % 7), 1);
            f.items.push_back(
                { shapes[i % 4], glm::scale(glm::translate(glm::mat4(1), { x, 0.75f, z }), glm::vec3(1.5f)),
                    Material { colour } });
        }
        for (int i = 0; i < 30; ++i)
            f.billboards.push_back({ { 0.2f * static_cast<float>(i), 0.5f + 0.1f * static_cast<float>(i), 5 },
                0.6f, { 0.8f, 0.8f, 0.8f, 0.4f }, i % 2 == 0 });
        for (int i = 0; i < 40; ++i) {
            const float x = 20.0f + static_cast<float>(i % 8) * 155.0f;
            const float y = 20.0f + static_cast<float>(i / 8) * 140.0f;
            const FillMode fill = i % 4 == 3 ? FillMode::Radial360 : FillMode::None;
            f.ui.push_back({ UiRect { { x, y, 140, 60 }, { 0.1f, 0.1f, 0.2f, 0.7f }, 12.0f, fill, 0.6f } });
            if (i % 2 == 0) {
                UiText t;
                t.text = fmt::format("Label {} · Score 1234", i);
                t.size_px = 18.0f;
                t.rect = { x, y, 140, 60 };
                t.h_align = Align::Centre;
                t.v_align = Align::Centre;
                f.ui.push_back({ t });
            }
        }
        return out;
    }();
    return s;
}

// Arguments: shadows on/off, UI on/off; the goal is for both on.
void BM_Frame(benchmark::State& state)
{
    Setup& s = setup();
    Frame frame = s.frame;
    frame.lighting.shadows = state.range(0) != 0;
    if (state.range(1) == 0)
        frame.ui.clear();
    const glm::ivec2 size = s.window->drawable_size();
    for (auto _ : state) {
        s.renderer->render(frame, size);
        s.window->swap();
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["draw_calls"] = s.renderer->last_stats().draw_calls;
}
BENCHMARK(BM_Frame)
    ->ArgNames({ "shadows", "ui" })
    ->Args({ 1, 1 })
    ->Args({ 0, 1 })
    ->Args({ 1, 0 })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();

// Frames per second of the renderer at 1280x720: 200 meshes under a shadowed
// sun, a few particles, and a full UI canvas (40 rects, 20 labels). Needs a
// display; run under Xvfb with Mesa's software renderer, vsync off:
//   LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1280x720x24" render_bench
#include <array>
#include <cstdlib>
#include <optional>
#include <string_view>

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/log.h"
#include "platform/render/primitives.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"

using namespace engine::render;

namespace {

[[noreturn]] void die(const engine::Error& e)
{
    engine::log::get("bench")->error("{}", e.message);
    std::exit(1);
}

// Uploads the scene's meshes and font to r and describes the frame.
Frame build_scene(Renderer& r)
{
    if (auto font = Font::load("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))
        r.add_font(*font);
    // The game's own primitives, with their levels of detail.
    const std::array<MeshId, 6> p = upload_primitives(r);
    const MeshId plane = p[3];
    const std::array<MeshId, 4> shapes { p[0], p[1], p[2], p[4] };
    Frame f;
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
        f.items.push_back({ shapes[static_cast<std::size_t>(i % 4)],
            glm::scale(glm::translate(glm::mat4(1), { x, 0.75f, z }), glm::vec3(1.5f)),
            Material { colour } });
    }
    for (int i = 0; i < 30; ++i)
        f.billboards.push_back({ { 0.2f * static_cast<float>(i), 0.5f + 0.1f * static_cast<float>(i), 5 },
            0.6f, { 0.8f, 0.8f, 0.8f, 0.4f }, i % 2 == 0 });
    for (int i = 0; i < 40; ++i) {
        const float x = 20.0f + static_cast<float>(i % 8) * 155.0f;
        const float y = 20.0f + static_cast<float>(i / 8) * 140.0f;
        const FillMode fill = i % 4 == 3 ? FillMode::Radial360 : FillMode::None;
        f.ui.push_back(UiRect { { x, y, 140, 60 }, { 0.1f, 0.1f, 0.2f, 0.7f }, 12.0f, fill, 0.6f });
        if (i % 2 == 0) {
            UiText t;
            t.text = fmt::format("Label {} · Score 1234", i);
            t.size_px = 18.0f;
            t.rect = { x, y, 140, 60 };
            t.h_align = Align::Centre;
            t.v_align = Align::Centre;
            f.ui.push_back(std::move(t));
        }
    }
    return f;
}

struct Setup {
    std::optional<Window> window;
    std::array<std::optional<Renderer>, 2> renderers; // one-lookup and soft shadows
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
        if (!w)
            die(w.error());
        out.window.emplace(std::move(*w));
        for (std::size_t i = 0; i < 2; ++i) {
            RendererDesc desc;
            desc.soft_shadows = i == 1;
            // The shadow map and no smoothing, as these figures were first
            // taken; the game's own choices are measured windowed
            // (tools/measure-render.sh). DA_BENCH_ANTIALIAS=fxaa or msaa adds one.
            desc.shadows = ShadowMode::Map;
            desc.antialias = Antialias::Off;
            if (const char* v = std::getenv("DA_BENCH_ANTIALIAS"))
                desc.antialias = std::string_view(v) == "msaa" ? Antialias::Msaa
                    : std::string_view(v) == "fxaa"            ? Antialias::Fxaa
                                                               : Antialias::Off;
            // Knobs for finding where the time goes (see docs/performance.md).
            if (const char* v = std::getenv("DA_BENCH_SCENE_SCALE"))
                desc.scene_scale = std::strtof(v, nullptr);
            if (const char* v = std::getenv("DA_BENCH_SHADOW_PX"))
                desc.shadow_map_px = static_cast<int>(std::strtol(v, nullptr, 10));
            // Unset, both are the renderer's own choice: half-resolution 3D
            // at 1280 x 720 and a 1024 shadow map on software GL.
            auto r = Renderer::create(desc);
            if (!r)
                die(r.error());
            out.renderers[i].emplace(std::move(*r));
            out.frame = build_scene(*out.renderers[i]); // same ids in both
        }
        return out;
    }();
    return s;
}

// Arguments: shadows (0 off, 1 one lookup, 2 soft), UI on/off.
void BM_Frame(benchmark::State& state)
{
    Setup& s = setup();
    Frame frame = s.frame;
    frame.lighting.shadows = state.range(0) != 0;
    if (state.range(1) == 0)
        frame.ui.clear();
    Renderer& r = *s.renderers[state.range(0) == 2 ? 1 : 0];
    const glm::ivec2 size = s.window->drawable_size();
    for (auto _ : state) {
        r.render(frame, size);
        s.window->swap();
    }
    state.counters["fps"]
        = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["draw_calls"] = r.last_stats().draw_calls;
}
// The UI canvas alone over a cleared screen (1), against the cleared screen
// (0): what the UI pass costs, without the 3D's noise around it.
void BM_UiOnly(benchmark::State& state)
{
    Setup& s = setup();
    Frame frame;
    frame.cameras.push_back(s.frame.cameras.front());
    frame.lighting.shadows = false;
    if (state.range(0) != 0)
        frame.ui = s.frame.ui;
    Renderer& r = *s.renderers[0];
    const glm::ivec2 size = s.window->drawable_size();
    for (auto _ : state) {
        r.render(frame, size);
        s.window->swap();
    }
    state.counters["fps"]
        = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["draw_calls"] = r.last_stats().draw_calls;
}
BENCHMARK(BM_UiOnly)->ArgNames({ "ui" })->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK(BM_Frame)
    ->ArgNames({ "shadows", "ui" })
    ->Args({ 1, 1 })
    ->Args({ 2, 1 })
    ->Args({ 0, 1 })
    ->Args({ 1, 0 })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();

// bench/actors_bench.cpp
// The world actors of the busiest academy scene: a frame of the easy town's
// first level, composed as the player's game (headless), with the town's
// street life on (traffic cars and their stop lines, lights, pedestrians,
// police) against the same frame with it switched off. The difference is
// what the actors cost a frame: their hooks, their kinematic bodies in the
// physics step and their contacts.
#include <stdexcept>

#include <benchmark/benchmark.h>

#include "app/app.h"
#include "gameplay/GameStarter.h"
#include "platform/core/log.h"
#include "platform/core/statics.h"
#include "platform/core/world.h"
#include "platform/store/progress_store.h"

namespace {

std::unique_ptr<app::App> make_level(bool street_life)
{
    engine::log::set_stderr_level(spdlog::level::off);
    app::register_all_classes();
    engine::statics().reset();
    app::Options o;
    o.headless = true;
    o.memory_store = true;
    o.load_first_scene = false;
    o.content_dir = DA_CONTENT_DIR;
    o.seed = 1;
    auto a = app::App::create(o);
    if (!a)
        throw std::runtime_error(a.error().message);
    engine::World& w = (*a)->world();
    auto* store = w.get<engine::store::ProgressStore>();
    (void)store->set_int("mode", 1);
    (void)store->set_int("level_no", 1);
    if (auto r = w.load_scene_now("DrivingAcademy"); !r)
        throw std::runtime_error(r.error().message);
    (*a)->frame(1.0 / 60.0);
    w.call(*game::GameStarter::instance, "callPanelShow", {});
    if (!street_life)
        w.find("City/Traffic")->set_active(false);
    for (int i = 0; i < 120; ++i) // let the traffic get going
        (*a)->frame(1.0 / 60.0);
    return std::move(*a);
}

void BM_AcademyFrame(benchmark::State& state)
{
    auto app = make_level(state.range(0) != 0);
    for (auto _ : state)
        app->frame(1.0 / 60.0);
    state.SetLabel(state.range(0) ? "street life on" : "street life off");
}
BENCHMARK(BM_AcademyFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond)->MinTime(3.0)->Repetitions(3);

} // namespace

BENCHMARK_MAIN();

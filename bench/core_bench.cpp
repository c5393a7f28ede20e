// The engine core's per-frame dispatch and a whole scene load.
//   core_frame_dispatch: World::frame over 10,000 behaviours whose every-frame
//     callback is trivial; items/s gives the cost of one callback.
//   core_bare_walk: the peer, a plain C++ walk of 10,000 objects with an
//     active check and a virtual call each.
//   core_load_scene: read, parse, validate and build a generated 5,000-object
//     scene file into a fresh World, with every created/becomes-active call,
//     then one frame for the first-runs.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "platform/content/scene_loader.h"
#include "platform/core/log.h"
#include "platform/core/world.h"

namespace {

using namespace engine;

constexpr int kBehaviours = 10000;
constexpr int kSceneObjects = 5000;
constexpr int kFanOut = 6;
constexpr double kFrame = 1.0 / 60.0;

class Tick final : public Behaviour {
public:
    int frames = 0;

protected:
    void on_frame() override { ++frames; }
};

// A behaviour with a field of most kinds, so loading it exercises the codecs.
class Mover final : public Behaviour {
public:
    float speed = 0;
    int lane = 0;
    std::string label;
    Vec3 offset { 0.0f };
    Ref<Object> parent;
    int awake = 0;

    static void reflect(ClassBuilder<Mover>& b)
    {
        b.field("speed", &Mover::speed)
            .field("lane", &Mover::lane)
            .field("label", &Mover::label)
            .field("offset", &Mover::offset)
            .field("parent", &Mover::parent);
    }

protected:
    void on_awake() override { ++awake; }
    void on_enable() override { ++awake; }
    void on_start() override { ++awake; }
};

void register_classes()
{
    static const bool once = [] {
        log::set_stderr_level(spdlog::level::warn);
        registry().add<Tick>("BenchTick");
        registry().add<Mover>("BenchMover");
        return true;
    }();
    (void)once;
}

void core_frame_dispatch(benchmark::State& state)
{
    register_classes();
    World world;
    for (int i = 0; i < kBehaviours; ++i)
        world.create_object("tick").add_component<Tick>();
    world.frame(kFrame); // first-runs and the unused hooks drop out
    for (auto _ : state)
        world.frame(kFrame);
    state.SetItemsProcessed(state.iterations() * kBehaviours);
}
BENCHMARK(core_frame_dispatch)->Unit(benchmark::kMicrosecond);

struct BareNode {
    virtual ~BareNode() = default;
    virtual void update() = 0;
    bool active = true;
};
struct BareTick final : BareNode {
    int frames = 0;
    void update() override { ++frames; }
};

void core_bare_walk(benchmark::State& state)
{
    std::vector<std::unique_ptr<BareNode>> nodes;
    for (int i = 0; i < kBehaviours; ++i)
        nodes.push_back(std::make_unique<BareTick>());
    for (auto _ : state) {
        for (auto& n : nodes)
            if (n->active)
                n->update();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBehaviours);
}
BENCHMARK(core_bare_walk)->Unit(benchmark::kMicrosecond);

// Pretty-printed like hand-kept content: every object has a tag, a position
// and a Mover whose `parent` names its parent by path.
void write_object(std::string& out, int& made, int depth, const std::string& parent_path)
{
    const int id = made++;
    const std::string name = fmt::format("o{}", id);
    const std::string path = parent_path.empty() ? name : fmt::format("{}/{}", parent_path, name);
    const std::string pad(static_cast<std::size_t>(depth) * 2 + 2, ' ');
    fmt::format_to(std::back_inserter(out), "{}{{\"name\": \"{}\", \"tag\": \"{}\",\n", pad, name,
        id % 7 ? "Untagged" : "Waypoint");
    fmt::format_to(std::back_inserter(out), "{} \"position\": [{}.5, 1.25, -3.0],\n", pad, id);
    fmt::format_to(std::back_inserter(out),
        "{} \"components\": [{{\"type\": \"BenchMover\", \"speed\": 2.5, \"lane\": {}, \"label\": \"car "
        "{}\", "
        "\"offset\": [0, 1, 0]",
        pad, id % 3, id);
    if (!parent_path.empty())
        fmt::format_to(std::back_inserter(out), ", \"parent\": \"{}\"", parent_path);
    out += "}]";
    if (depth < 4 && made < kSceneObjects) {
        fmt::format_to(std::back_inserter(out), ",\n{} \"children\": [\n", pad);
        for (int i = 0; i < kFanOut && made < kSceneObjects; ++i) {
            if (i)
                out += ",\n";
            write_object(out, made, depth + 1, path);
        }
        fmt::format_to(std::back_inserter(out), "\n{} ]", pad);
    }
    out += "}";
}

const std::filesystem::path& bench_content()
{
    static const std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() / "core_bench_content";
        std::filesystem::create_directories(d / "scenes");
        std::ofstream(d / "build.json")
            << R"({"scenes": [{"index": 0, "name": "big", "file": "scenes/big.json"}]})";
        std::string text = "{\"objects\": [\n";
        int made = 0;
        while (made < kSceneObjects) {
            if (made)
                text += ",\n";
            write_object(text, made, 0, "");
        }
        text += "\n]}\n";
        std::ofstream(d / "scenes/big.json") << text;
        return d;
    }();
    return dir;
}

void core_load_scene(benchmark::State& state)
{
    register_classes();
    const auto& dir = bench_content();
    std::size_t objects = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<World>();
        state.ResumeTiming();
        auto lib = content::ContentLibrary::open(dir);
        if (!lib) {
            state.SkipWithError(lib.error().message.c_str());
            return;
        }
        world->set_build_table(lib->build_table(), lib->scene_source());
        if (auto r = world->load_scene_now(0); !r) {
            state.SkipWithError(r.error().message.c_str());
            return;
        }
        world->frame(kFrame);
        state.PauseTiming();
        objects = 0;
        world->for_each_object([&](Object&) { ++objects; });
        world.reset();
        state.ResumeTiming();
    }
    state.counters["objects"] = static_cast<double>(objects);
}
BENCHMARK(core_load_scene)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

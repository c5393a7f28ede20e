// Parsing a scene-sized content document: 5,000 objects, each with a name,
// a tag, a position, two small components and its children (up to six
// levels deep), pretty-printed by write_pretty as content is kept.
#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "platform/json/json.h"

namespace {

using engine::content::Node;

constexpr int object_count = 5000;
constexpr int fan_out = 6;

// Builds one object and, depth first, its subtree. `made` is shared by the whole recursion: it
// hands out the next id and counts towards the limit, so a parent's id is lower than its
// descendants'.
Node make_object(int& made, int depth)
{
    const int id = made++;
    Node position = Node::array();
    // Values vary with the id so the numbers in the text differ: id 3 gives [1.5, 1.25, -2.25].
    position.push(id * 0.5).push(1.25).push(-id * 0.75);
    Node renderer = Node::object();
    renderer.set("class", "MeshRenderer").set("mesh", "meshes/box.mesh");
    Node collider = Node::object();
    collider.set("class", "BoxCollider").set("trigger", id % 3 == 0);
    Node components = Node::array();
    components.push(std::move(renderer)).push(std::move(collider));

    Node children = Node::array();
    // `made` is tested again before each child because the previous child's recursion has advanced
    // it. Roots start at depth 0, so the deepest objects sit at depth 5.
    for (int i = 0; i < fan_out && depth < 5 && made < object_count; ++i)
        children.push(make_object(made, depth + 1));

    Node object = Node::object();
    object.set("name", "object_" + std::to_string(id))
        .set("tag", id % 7 == 0 ? "Waypoint" : "Untagged")
        .set("position", std::move(position))
        .set("components", std::move(components))
        .set("children", std::move(children));
    return object;
}

const std::string& scene_text()
{
    // Built on the first call and then shared, so the benchmarks work on identical text; they call
    // this ahead of their timed loops.
    static const std::string text = [] {
        Node roots = Node::array();
        int made = 0;
        // A full tree would hold 1 + 6 + 36 + 216 + 1296 + 7776 = 9331 objects, so with these
        // constants the first root already uses up all 5000 and the loop runs once.
        while (made < object_count)
            roots.push(make_object(made, 0));
        Node scene = Node::object();
        scene.set("name", "bench").set("objects", std::move(roots));
        return engine::content::write_pretty(scene);
    }();
    return text;
}

void content_parse_scene(benchmark::State& state)
{
    const std::string& text = scene_text();
    for (auto _ : state) {
        auto node = engine::content::parse(text, "bench.json");
        if (!node)
            state.SkipWithError(node.error().message.c_str());
        benchmark::DoNotOptimize(node);
    }
    // Total bytes over all iterations, from which the library reports throughput.
    state.SetBytesProcessed(
        static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
    state.counters["objects"] = object_count;
    state.counters["text_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(content_parse_scene)->Unit(benchmark::kMillisecond);

// Read from disk (page cache warm) plus parse, as a scene load does.
void content_parse_file(benchmark::State& state)
{
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "content_bench_scene.json";
    {
        // The inner scope closes the stream, flushing the whole text to disk before the first
        // parse.
        std::ofstream out(path, std::ios::binary);
        out << scene_text();
    }
    for (auto _ : state) {
        auto node = engine::content::parse_file(path, "bench.json");
        if (!node)
            state.SkipWithError(node.error().message.c_str());
        benchmark::DoNotOptimize(node);
    }
    std::filesystem::remove(path);
}
BENCHMARK(content_parse_file)->Unit(benchmark::kMillisecond);

void content_write_compact(benchmark::State& state)
{
    // Parsed once outside the loop so that only serialising is timed; a failed parse returns
    // before `*node` is used.
    auto node = engine::content::parse(scene_text(), "bench.json");
    if (!node) {
        state.SkipWithError(node.error().message.c_str());
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(engine::content::write(*node));
}
BENCHMARK(content_write_compact)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

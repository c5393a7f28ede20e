// Progress store: cached reads and durable writes, with median and p99 per
// operation reported as counters (benchmark's own time is the mean).
// The database goes to $DA_BENCH_DIR, else the system temp directory: point
// it at the disk the game will use.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <unistd.h>

#include "platform/core/log.h"
#include "platform/store/progress_store.h"

namespace {

namespace fs = std::filesystem;
using engine::store::ProgressStore;
using Clock = std::chrono::steady_clock;

constexpr int key_count = 200; // about a full game's progress keys

class BenchDir {
public:
    BenchDir()
    {
        const char* base = std::getenv("DA_BENCH_DIR");
        m_path = fs::path(base && *base ? base : fs::temp_directory_path().string())
            / fmt::format("store_bench_{}", ::getpid());
        fs::remove_all(m_path);
        fs::create_directories(m_path);
    }
    ~BenchDir()
    {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    BenchDir(const BenchDir&) = delete;
    BenchDir& operator=(const BenchDir&) = delete;

    fs::path file() const { return m_path / "progress.db"; }

private:
    fs::path m_path;
};

std::vector<std::string> make_keys()
{
    std::vector<std::string> keys;
    for (int i = 0; i < key_count; ++i)
        keys.push_back(fmt::format("Level{}_stars", i));
    return keys;
}

ProgressStore seeded(const fs::path& file, const std::vector<std::string>& keys)
{
    auto store = ProgressStore::open(file);
    if (!store) {
        engine::log::get("store")->error("{}", store.error().message);
        std::abort();
    }
    for (std::size_t i = 0; i < keys.size(); ++i)
        (void)store->set_int(keys[i], static_cast<int>(i));
    (void)store->checkpoint();
    return std::move(*store);
}

double percentile(std::vector<double> samples, double p)
{
    if (samples.empty())
        return 0.0;
    std::sort(samples.begin(), samples.end());
    const auto rank = static_cast<std::size_t>(std::ceil(p * static_cast<double>(samples.size())));
    return samples[std::clamp<std::size_t>(rank, 1, samples.size()) - 1];
}

void report(benchmark::State& state, const std::vector<double>& samples, const char* unit)
{
    state.counters[fmt::format("p50_{}", unit)] = percentile(samples, 0.50);
    state.counters[fmt::format("p99_{}", unit)] = percentile(samples, 0.99);
}

// get_int from the cache, timed in batches of 1000 so the clock's own cost
// (about 20 ns) stays out of the figure.
void BM_ReadCached(benchmark::State& state)
{
    BenchDir dir;
    const auto keys = make_keys();
    const auto store = seeded(dir.file(), keys);
    constexpr int batch = 1000;
    std::vector<double> samples;
    std::size_t k = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (int i = 0; i < batch; ++i) {
            benchmark::DoNotOptimize(store.get_int(keys[k]));
            k = k + 1 == keys.size() ? 0 : k + 1;
        }
        const std::chrono::duration<double> took = Clock::now() - start;
        state.SetIterationTime(took.count());
        samples.push_back(took.count() * 1e9 / batch);
    }
    state.SetItemsProcessed(state.iterations() * batch);
    report(state, samples, "ns");
}
// The benchmark's own time is per batch; the counters are per read.
BENCHMARK(BM_ReadCached)->UseManualTime()->Unit(benchmark::kMicrosecond);

// One committed upsert (WAL, synchronous=NORMAL). A checkpoint every 1000
// writes stands in for the scene loads; it is not counted.
void BM_DurableWrite(benchmark::State& state)
{
    BenchDir dir;
    const auto keys = make_keys();
    auto store = seeded(dir.file(), keys);
    std::vector<double> samples;
    std::size_t k = 0;
    int value = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const auto r = store.set_int(keys[k], ++value);
        const std::chrono::duration<double> took = Clock::now() - start;
        if (!r)
            state.SkipWithError(r.error().message.c_str());
        state.SetIterationTime(took.count());
        samples.push_back(took.count() * 1e6);
        k = k + 1 == keys.size() ? 0 : k + 1;
        if (value % 1000 == 0)
            (void)store.checkpoint();
    }
    report(state, samples, "us");
}
BENCHMARK(BM_DurableWrite)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// The checkpoint a scene load runs after a level's worth of writes.
void BM_CheckpointAfterWrites(benchmark::State& state)
{
    BenchDir dir;
    const auto keys = make_keys();
    auto store = seeded(dir.file(), keys);
    const auto writes = static_cast<int>(state.range(0));
    std::vector<double> samples;
    int value = 0;
    for (auto _ : state) {
        for (int i = 0; i < writes; ++i)
            (void)store.set_int(keys[static_cast<std::size_t>(i) % keys.size()], ++value);
        const auto start = Clock::now();
        const auto r = store.checkpoint();
        const std::chrono::duration<double> took = Clock::now() - start;
        if (!r)
            state.SkipWithError(r.error().message.c_str());
        state.SetIterationTime(took.count());
        samples.push_back(took.count() * 1e6);
    }
    report(state, samples, "us");
}
BENCHMARK(BM_CheckpointAfterWrites)->Arg(100)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Opening the store with its keys: part of the game's start-up.
void BM_Open(benchmark::State& state)
{
    BenchDir dir;
    const auto keys = make_keys();
    (void)seeded(dir.file(), keys);
    std::vector<double> samples;
    for (auto _ : state) {
        const auto start = Clock::now();
        auto store = ProgressStore::open(dir.file());
        const std::chrono::duration<double> took = Clock::now() - start;
        if (!store)
            state.SkipWithError(store.error().message.c_str());
        state.SetIterationTime(took.count());
        samples.push_back(took.count() * 1e6);
    }
    report(state, samples, "us");
}
BENCHMARK(BM_Open)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

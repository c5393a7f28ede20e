// Start-up synthesis of every clip, and the cost of one audio callback's
// worth of mixing (1024 stereo frames) with 16 voices playing.

#include "platform/audio/clip_library.h"
#include "platform/audio/mixer.h"
#include "platform/core/log.h"

#include <vector>

#include <benchmark/benchmark.h>

namespace {

using engine::audio::ClipLibrary;
using engine::audio::Mixer;

void quiet()
{
    engine::log::set_level(spdlog::level::warn);
}

void BM_SynthesizeAllClips(benchmark::State& state)
{
    quiet();
    for (auto _ : state) {
        ClipLibrary lib = ClipLibrary::synthesize();
        benchmark::DoNotOptimize(lib);
    }
}
BENCHMARK(BM_SynthesizeAllClips)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_Mix1024Frames16Voices(benchmark::State& state)
{
    quiet();
    const ClipLibrary lib = ClipLibrary::synthesize();
    Mixer mixer;
    const char* names[] = { "engine", "music_1", "opponent_search", "crash" };
    for (int i = 0; i < 16; ++i) {
        // Varied pitches so every voice interpolates; all loop so none drop out.
        mixer.play(lib.get(names[i % 4]), 0.5f, 0.5f + 0.21f * static_cast<float>(i), true);
    }
    std::vector<float> out(2 * 1024);
    for (auto _ : state) {
        mixer.mix(out.data(), 1024);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_Mix1024Frames16Voices)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

// bench/paired_steps.h
#pragma once

#include <chrono>
#include <cstdlib>

#include <benchmark/benchmark.h>

namespace bench {

// A positive count from the environment (DA_BENCH_STEPS, say), or the fallback.
inline benchmark::IterationCount env_count(const char* name, benchmark::IterationCount fallback)
{
    const char* v = std::getenv(name);
    const long long n = v ? std::atoll(v) : 0;
    return n > 0 ? n : fallback;
}

// Runs two step functions side by side in alternating chunks of 50 steps,
// each chunk timed, and reports both per-step times and their ratio. A load
// that comes and goes on a shared machine weighs on both alike, so the ratio
// holds where separate runs' times drift. One iteration is one step of each.
template <class Bare, class Scene> void run_paired(benchmark::State& state, Bare&& bare, Scene&& scene)
{
    using Clock = std::chrono::steady_clock;
    constexpr int chunk = 50;
    Clock::duration bare_time {}, scene_time {};
    const auto timed = [](auto& step, Clock::duration& sum) {
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < chunk; ++i)
            step();
        sum += Clock::now() - start;
    };
    int left = 0;
    for (auto _ : state) {
        if (left == 0) {
            timed(bare, bare_time);
            timed(scene, scene_time);
            left = chunk;
        }
        --left;
    }
    const auto us = [&](Clock::duration d) {
        return std::chrono::duration<double, std::micro>(d).count() / static_cast<double>(state.iterations());
    };
    state.counters["bare_us"] = us(bare_time);
    state.counters["scene_us"] = us(scene_time);
    state.counters["ratio"] = us(scene_time) / us(bare_time);
}

} // namespace bench

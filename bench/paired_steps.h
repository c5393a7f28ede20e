// bench/paired_steps.h
#pragma once

#include <chrono>
#include <cstdlib>
#include <initializer_list>
#include <utility>

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include "platform/core/world.h"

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

// The measured calls, apart so callgrind can count them alone.
[[gnu::noinline]] inline void measured_scene_step(engine::World& world, float dt)
{
    world.frame(dt);
}
[[gnu::noinline]] inline void measured_bare_step(btDiscreteDynamicsWorld& bullet, float dt)
{
    bullet.stepSimulation(dt, 1, dt);
}

// A town (a world with `system`, `world` and `drive_traffic()`) stepped by
// Bullet alone, and both ways at once from the same start (run_paired).
template <class Town, float dt> void bare_steps(benchmark::State& state)
{
    Town town;
    btDiscreteDynamicsWorld& bullet = town.system.physics().native();
    for (auto _ : state) {
        town.drive_traffic();
        measured_bare_step(bullet, dt);
    }
}
template <class Town, float dt> void paired_steps(benchmark::State& state)
{
    Town bare;
    Town scene;
    btDiscreteDynamicsWorld& bullet = bare.system.physics().native();
    run_paired(
        state,
        [&] {
            bare.drive_traffic();
            measured_bare_step(bullet, dt);
        },
        [&] {
            scene.drive_traffic();
            measured_scene_step(scene.world, dt);
        });
}

// Registers the benchmarks with the same number of steps from the same start
// (DA_BENCH_STEPS, default 20000), so each covers the same stretch of
// simulated time, DA_BENCH_REPETITIONS times (default 5), and runs them.
inline int run_step_benchmarks(
    int argc, char** argv, std::initializer_list<std::pair<const char*, void (*)(benchmark::State&)>> benches)
{
    const auto steps = env_count("DA_BENCH_STEPS", 20000);
    const auto reps = static_cast<int>(env_count("DA_BENCH_REPETITIONS", 5));
    for (const auto& [name, fn] : benches)
        benchmark::RegisterBenchmark(name, fn)
            ->Unit(benchmark::kMicrosecond)
            ->Iterations(steps)
            ->Repetitions(reps);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace bench

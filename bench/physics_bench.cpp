// bench/physics_bench.cpp
// One step of a town scene: a raycast vehicle, 20 dynamic traffic bodies and
// 30 trigger volumes. PhysicsWorld::step (input, trigger sync, event
// extraction) against Bullet's bare stepSimulation of the same world.
#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include "platform/physics/physics_world.h"

namespace {

using namespace engine::physics;

constexpr float dt = 0.02f;

struct Town {
    Town()
    {
        (void)w.add_collider({ BoxShape { { 90, 0.5f, 90 } }, false, {}, { { 0, -0.5f, 0 }, {} }, 1 });
        car = *w.add_vehicle(car_preset());
        (void)w.reset(car, { { 0, 1.0f, -30 }, {} });
        (void)w.set_input(car, { 0.6f, 0.0f, 0.4f, false });
        for (int i = 0; i < 20; ++i) {
            const float a = static_cast<float>(i) * 0.314f;
            BodyDesc d;
            d.mass = 1000;
            d.pose.position = { 40 * std::cos(a), 0.8f, 40 * std::sin(a) };
            d.user_data = 100 + static_cast<std::uint64_t>(i);
            const BodyId b = *w.add_body(d);
            (void)w.add_collider({ BoxShape { { 0.9f, 0.7f, 2.0f } }, false, b, {}, d.user_data });
            traffic.push_back(b);
        }
        for (int i = 0; i < 30; ++i) {
            const float a = static_cast<float>(i) * 0.209f;
            const float r = i % 2 ? 40.0f : 25.0f;
            (void)w.add_collider({ BoxShape { { 3, 2, 3 } }, true, {},
                { { r * std::cos(a), 1, r * std::sin(a) }, {} }, 200 + static_cast<std::uint64_t>(i) });
        }
        for (int i = 0; i < 100; ++i)
            frame();
    }

    // Traffic circles the town; the same work precedes both kinds of step.
    void drive_traffic()
    {
        for (std::size_t i = 0; i < traffic.size(); ++i) {
            const glm::vec3 p = w.transform(traffic[i])->position;
            const glm::vec3 tangent = glm::normalize(glm::vec3(-p.z, 0, p.x) + glm::vec3(0.001f));
            (void)w.set_velocity(traffic[i], tangent * 8.0f + glm::vec3(0, w.velocity(traffic[i])->y, 0));
        }
    }

    void frame()
    {
        drive_traffic();
        w.step(dt);
        events += w.take_events().size();
    }

    PhysicsWorld w;
    VehicleId car;
    std::vector<BodyId> traffic;
    std::size_t events = 0;
};

void BM_PhysicsWorldStep(benchmark::State& state)
{
    Town town;
    town.events = 0;
    for (auto _ : state)
        town.frame();
    state.counters["events/step"]
        = benchmark::Counter(static_cast<double>(town.events) / static_cast<double>(state.iterations()));
}

void BM_BulletStepSimulation(benchmark::State& state)
{
    Town town;
    btDiscreteDynamicsWorld& bullet = town.w.native();
    for (auto _ : state) {
        town.drive_traffic();
        bullet.stepSimulation(dt, 1, dt);
    }
}

// Same number of steps from the same start, so both cover the same stretch of
// simulated time.
BENCHMARK(BM_BulletStepSimulation)->Unit(benchmark::kMicrosecond)->Iterations(20000)->Repetitions(5);
BENCHMARK(BM_PhysicsWorldStep)->Unit(benchmark::kMicrosecond)->Iterations(20000)->Repetitions(5);

} // namespace

BENCHMARK_MAIN();

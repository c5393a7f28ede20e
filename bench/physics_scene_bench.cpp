// bench/physics_scene_bench.cpp
// One physics step of a busy town as a scene, against Bullet's bare
// stepSimulation of the same world: the player car, two rings of traffic
// driving against each other's direction, and trigger gates, with behaviours
// the way the game puts them there (hooks on some contacts, none on most).
//
// DA_BENCH_STEPS (default 20000) and DA_BENCH_REPETITIONS (default 5) set the
// run length; a short run under callgrind counts the instructions of the
// measured calls alone (docs/performance.md has the command).
#include <cmath>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include "paired_steps.h"
#include "platform/core/world.h"
#include "platform/physics/physics_system.h"

namespace {

using namespace engine::physics;

constexpr float dt = 0.02f;

struct Counts {
    static inline std::size_t hooks = 0;
};

// A gate the race counts the car through.
class Gate final : public engine::Behaviour {
private:
    void on_trigger_enter(const engine::Contact&) override { ++Counts::hooks; }
    void on_trigger_stay(const engine::Contact&) override { ++Counts::hooks; }
    void on_trigger_exit(const engine::Contact&) override { ++Counts::hooks; }
};

// A crash sound: traffic hears the start and end of a collision, not its stays.
class Crash final : public engine::Behaviour {
private:
    void on_collision_enter(const engine::Contact&) override { ++Counts::hooks; }
    void on_collision_exit(const engine::Contact&) override { ++Counts::hooks; }
};

// The player's scrape sound: every step of a lasting collision.
class Scrape final : public engine::Behaviour {
private:
    void on_collision_enter(const engine::Contact&) override { ++Counts::hooks; }
    void on_collision_stay(const engine::Contact&) override { ++Counts::hooks; }
    void on_collision_exit(const engine::Contact&) override { ++Counts::hooks; }
};

// Game data on a traffic car: no hooks at all.
class Livery final : public engine::Behaviour {
public:
    int colour = 0;
};

// Ground, the player car on a fixed circle, 20 traffic cars anticlockwise on
// a 40 m ring and 20 clockwise on a 55 m ring (each resting on the ground:
// 40 lasting collisions nobody listens to every step, and crashes where the
// car crosses them), 30 trigger gates.
struct Town {
    Town()
    {
        static const bool once = [] {
            register_classes(engine::registry());
            engine::registry().add<Gate>("Gate");
            engine::registry().add<Crash>("Crash");
            engine::registry().add<Scrape>("Scrape");
            engine::registry().add<Livery>("Livery");
            return true;
        }();
        (void)once;
        engine::Object& ground = make("Ground", { 0, -0.5f, 0 });
        ground.add_component<BoxCollider>().size = { 180, 1, 180 };
        ground.set_active(true);
        engine::Object& car = make("Car", { 0, 1.0f, -30 });
        car.add_component<CarController>();
        car.add_component<Scrape>();
        car.set_active(true);
        world.input().drive_override = engine::DriveAxes { 0.6f, 0.0f, 0.4f, false };
        for (int i = 0; i < 40; ++i) {
            const bool inner = i < 20;
            const float a = static_cast<float>(i % 20) * 0.314f;
            const float r = inner ? 40.0f : 55.0f;
            engine::Object& o = make("Traffic", { r * std::cos(a), 0.8f, r * std::sin(a) });
            o.add_component<RigidBody>().mass = 1000;
            o.add_component<BoxCollider>().size = { 1.8f, 1.4f, 4.0f };
            o.add_component<Crash>();
            o.add_component<Livery>().colour = i;
            o.set_active(true);
            traffic.push_back({ o.get_component<RigidBody>(), inner ? 8.0f : -8.0f });
        }
        for (int i = 0; i < 30; ++i) {
            const float a = static_cast<float>(i) * 0.209f;
            const float r = i % 2 ? 40.0f : 25.0f;
            engine::Object& o = make("Gate", { r * std::cos(a), 1, r * std::sin(a) });
            auto& box = o.add_component<BoxCollider>();
            box.size = { 6, 4, 6 };
            box.isTrigger = true;
            o.add_component<Gate>();
            o.set_active(true);
        }
        for (int i = 0; i < 100; ++i) {
            drive_traffic();
            world.frame(dt);
        }
    }

    engine::Object& make(const char* name, glm::vec3 at)
    {
        engine::Object& o = world.create_object(name);
        o.transform().set_position(at);
        o.set_active(false);
        return o;
    }

    // From the simulated poses, so the bare run (which never writes the
    // objects back) drives its traffic alike.
    void drive_traffic()
    {
        for (const auto& [b, speed] : traffic) {
            const glm::vec3 p = system.physics().transform(b->body_id())->position;
            const glm::vec3 tangent = glm::normalize(glm::vec3(-p.z, 0, p.x) + glm::vec3(0.001f));
            b->set_velocity(tangent * speed + glm::vec3(0, b->velocity().y, 0));
        }
    }

    engine::World world;
    PhysicsSystem system { world };
    struct Driven {
        RigidBody* body;
        float speed; // m/s along the ring, negative clockwise
    };
    std::vector<Driven> traffic;
};

void BM_Town(benchmark::State& state)
{
    Town town;
    Counts::hooks = 0;
    for (auto _ : state) {
        town.drive_traffic();
        bench::measured_scene_step(town.world, dt);
    }
    state.counters["hooks/step"]
        = benchmark::Counter(static_cast<double>(Counts::hooks) / static_cast<double>(state.iterations()));
}

} // namespace

int main(int argc, char** argv)
{
    return bench::run_step_benchmarks(argc, argv,
        { { "BM_TownBulletStepSimulation", &bench::bare_steps<Town, dt> }, { "BM_Town", &BM_Town },
            { "BM_TownPaired", &bench::paired_steps<Town, dt> } });
}

// bench/physics_bench.cpp
// One step of a town scene: a raycast vehicle, 20 dynamic traffic bodies and
// 30 trigger volumes. PhysicsWorld::step (input, trigger sync, event
// extraction) against Bullet's bare stepSimulation of the same world.
//
// DA_BENCH_STEPS and DA_BENCH_REPETITIONS shorten the runs for callgrind, as
// in physics_scene_bench.cpp.
#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include "paired_steps.h"
#include "platform/core/world.h"
#include "platform/physics/physics_system.h"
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
        step();
    }

    // What the scene's system does each step.
    [[gnu::noinline]] void step()
    {
        w.step(dt);
        w.take_events(taken);
        events += taken.size();
    }

    PhysicsWorld w;
    std::vector<ContactEvent> taken;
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

// The same town as scene objects: a CarController on drive_override, 20
// RigidBody + BoxCollider traffic objects, 30 static trigger objects with a
// behaviour that counts its hooks. One World::frame of 0.02 s is one step:
// transform sync, vehicle control, the step, pose write-back and hook
// delivery included.
class HookCounter final : public engine::Behaviour {
public:
    static inline std::size_t hooks = 0;

protected:
    void on_trigger_enter(const engine::Contact&) override { ++hooks; }
    void on_trigger_stay(const engine::Contact&) override { ++hooks; }
    void on_trigger_exit(const engine::Contact&) override { ++hooks; }
};

struct SceneTown {
    SceneTown()
    {
        static const bool once = [] {
            register_classes(engine::registry());
            engine::registry().add<HookCounter>("HookCounter");
            return true;
        }();
        (void)once;
        engine::Object& ground = make("Ground", { 0, -0.5f, 0 });
        ground.add_component<BoxCollider>().size = { 180, 1, 180 };
        ground.set_active(true);
        engine::Object& car = make("Car", { 0, 1.0f, -30 });
        car.add_component<CarController>();
        car.set_active(true);
        world.input().drive_override = engine::DriveAxes { 0.6f, 0.0f, 0.4f, false };
        for (int i = 0; i < 20; ++i) {
            const float a = static_cast<float>(i) * 0.314f;
            engine::Object& o = make("Traffic", { 40 * std::cos(a), 0.8f, 40 * std::sin(a) });
            o.add_component<RigidBody>().mass = 1000;
            o.add_component<BoxCollider>().size = { 1.8f, 1.4f, 4.0f };
            o.set_active(true);
            traffic.push_back(o.get_component<RigidBody>());
        }
        for (int i = 0; i < 30; ++i) {
            const float a = static_cast<float>(i) * 0.209f;
            const float r = i % 2 ? 40.0f : 25.0f;
            engine::Object& o = make("Gate", { r * std::cos(a), 1, r * std::sin(a) });
            auto& box = o.add_component<BoxCollider>();
            box.size = { 6, 4, 6 };
            box.isTrigger = true;
            o.add_component<HookCounter>();
            o.set_active(true);
        }
        for (int i = 0; i < 100; ++i)
            frame();
    }

    engine::Object& make(const char* name, glm::vec3 at)
    {
        engine::Object& o = world.create_object(name);
        o.transform().set_position(at);
        o.set_active(false);
        return o;
    }

    // From the simulated poses, not the objects': the bare Bullet run never
    // writes the objects back, and its traffic must circle all the same.
    void drive_traffic()
    {
        for (RigidBody* b : traffic) {
            const glm::vec3 p = system.physics().transform(b->body_id())->position;
            const glm::vec3 tangent = glm::normalize(glm::vec3(-p.z, 0, p.x) + glm::vec3(0.001f));
            b->set_velocity(tangent * 8.0f + glm::vec3(0, b->velocity().y, 0));
        }
    }

    void frame()
    {
        drive_traffic();
        world.frame(dt);
    }

    engine::World world;
    PhysicsSystem system { world };
    std::vector<RigidBody*> traffic;
};

void BM_SceneStep(benchmark::State& state)
{
    SceneTown town;
    HookCounter::hooks = 0;
    for (auto _ : state) {
        town.drive_traffic();
        bench::measured_scene_step(town.world, dt);
    }
    state.counters["hooks/step"] = benchmark::Counter(
        static_cast<double>(HookCounter::hooks) / static_cast<double>(state.iterations()));
}

} // namespace

int main(int argc, char** argv)
{
    return bench::run_step_benchmarks(argc, argv,
        { { "BM_BulletStepSimulation", &BM_BulletStepSimulation },
            { "BM_PhysicsWorldStep", &BM_PhysicsWorldStep },
            { "BM_SceneBulletStepSimulation", &bench::bare_steps<SceneTown, dt> },
            { "BM_SceneStep", &BM_SceneStep }, { "BM_ScenePaired", &bench::paired_steps<SceneTown, dt> } });
}

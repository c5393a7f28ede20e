// bench/race_physics_bench.cpp
// One physics step of a race, against Bullet's bare stepSimulation of the
// same world: the longest race track's walls (its armco copies as the boxes
// their model gives them), its speed zones and finish line as triggers, the
// player's car driven round and the computer's car on the track's waypoints.
//
// BM_RacePaired is the scene-level step (World::frame with the
// PhysicsSystem), BM_RaceWorldPaired PhysicsWorld::step alone.
// DA_BENCH_STEPS (default 20000) and DA_BENCH_REPETITIONS (default 5) set the
// run length, as in physics_scene_bench.
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include "paired_steps.h"
#include "platform/core/world.h"
#include "platform/json/json.h"
#include "platform/physics/kit.h"
#include "platform/physics/physics_system.h"

namespace {

using namespace engine::physics;
using engine::content::Node;

constexpr float dt = 0.02f;
constexpr const char* kTrack = DA_CONTENT_DIR "/templates/race/tracks/track_15.json";

struct Counts {
    static inline std::size_t hooks = 0;
};

// A speed zone or the finish line: hears the cars enter.
class Zone final : public engine::Behaviour {
private:
    void on_trigger_enter(const engine::Contact&) override { ++Counts::hooks; }
};

glm::vec3 vec(const Node* n, glm::vec3 fallback)
{
    if (!n || !n->is_array() || n->items().size() < 3)
        return fallback;
    const auto& v = n->items();
    return { static_cast<float>(v[0].as_number()), static_cast<float>(v[1].as_number()),
        static_cast<float>(v[2].as_number()) };
}

const Node& child(const Node& object, std::string_view name)
{
    for (const Node& c : object.find("children")->items())
        if (c.find("name")->as_string() == name)
            return c;
    throw std::runtime_error("the track has no " + std::string(name));
}

struct Race {
    Race()
    {
        static const bool once = [] {
            register_classes(engine::registry());
            engine::registry().add<Zone>("Zone");
            return true;
        }();
        (void)once;
        auto file = engine::content::parse_file(kTrack, "track_15.json");
        if (!file)
            throw std::runtime_error(file.error().message);
        const Node& track = *file->find("object");
        engine::Object& ground = make("Ground", { 0, -0.5f, 130 }, {});
        ground.add_component<BoxCollider>().size = { 1000, 1, 1000 };
        ground.set_active(true);
        // The armco's rail box (its model's collider), stretched as each copy is.
        for (const Node& w : child(track, "Walls").find("children")->items()) {
            engine::Object& o = make("Wall", vec(w.find("position"), {}), vec(w.find("rotation"), {}));
            auto& box = o.add_component<BoxCollider>();
            box.size = glm::vec3(0.25f, 0.85f, 4.0f) * vec(w.find("scale"), glm::vec3(1.0f));
            box.center = { 0, 0.425f, 0 };
            o.set_active(true);
        }
        for (const char* group : { "SpeedZones" })
            for (const Node& z : child(track, group).find("children")->items())
                trigger(vec(z.find("position"), {}), vec(z.find("rotation"), {}), { 14, 3, 2 });
        const Node& finish = child(track, "Finish");
        trigger(vec(finish.find("position"), {}), vec(finish.find("rotation"), {}), { 13, 3, 2.5f });
        // The computer's car from the grid along the waypoints; the player's beside it.
        const Node& grid = child(track, "Grid");
        const glm::vec3 at = vec(grid.find("position"), {});
        const glm::vec3 rot = vec(grid.find("rotation"), {});
        engine::Object& path = make("Waypoints", {}, {});
        std::vector<engine::Object*> points;
        for (const Node& w : child(track, "Waypoints").find("children")->items()) {
            engine::Object& p = world.create_object("W", &path);
            p.transform().set_position(vec(w.find("position"), {}));
            points.push_back(&p);
        }
        path.set_active(true);
        engine::Object& ai = make("AI", at + glm::vec3(0, 0.9f, 0), rot);
        auto& driver = ai.add_component<AiCarController>();
        for (engine::Object* p : points)
            driver.waypoints.push_back(*p);
        driver.loop = false;
        driver.cornerGrip = 6.0f;
        ai.add_component<RigidBody>();
        ai.set_active(true);
        driver.set_max_speed(82.0f);
        const glm::vec3 right = glm::vec3(std::cos(glm::radians(rot.y)), 0, -std::sin(glm::radians(rot.y)));
        engine::Object& car = make("Player", at + right * 5.6f + glm::vec3(0, 0.9f, 0), rot);
        car.add_component<CarController>();
        car.add_component<RigidBody>();
        car.set_active(true);
        world.input().drive_override = engine::DriveAxes { 0.7f, 0.0f, 0.15f, false };
        for (int i = 0; i < 100; ++i)
            world.frame(dt);
    }

    engine::Object& make(const char* name, glm::vec3 at, glm::vec3 euler)
    {
        engine::Object& o = world.create_object(name);
        o.transform().set_position(at);
        o.transform().set_euler_angles(euler);
        o.set_active(false);
        return o;
    }

    void trigger(glm::vec3 at, glm::vec3 euler, glm::vec3 size)
    {
        engine::Object& o = make("Zone", at, euler);
        auto& box = o.add_component<BoxCollider>();
        box.size = size;
        box.center = { 0, size.y / 2, 0 };
        box.isTrigger = true;
        o.add_component<Zone>();
        o.set_active(true);
    }

    // The cars drive themselves (the kit's controls each step).
    void drive_traffic() { }

    engine::World world;
    PhysicsSystem system { world };
};

void BM_Race(benchmark::State& state)
{
    Race race;
    Counts::hooks = 0;
    for (auto _ : state)
        bench::measured_scene_step(race.world, dt);
    state.counters["hooks/step"]
        = benchmark::Counter(static_cast<double>(Counts::hooks) / static_cast<double>(state.iterations()));
}

// PhysicsWorld::step alone (vehicle input, trigger sync, contact events)
// against bare Bullet, both on a copy of the same race world.
void BM_RaceWorldPaired(benchmark::State& state)
{
    Race bare;
    Race stepped;
    btDiscreteDynamicsWorld& bullet = bare.system.physics().native();
    std::vector<ContactEvent> taken;
    bench::run_paired(
        state, [&] { bench::measured_bare_step(bullet, dt); },
        [&] {
            stepped.system.physics().step(dt);
            stepped.system.physics().take_events(taken);
            taken.clear();
        });
}

} // namespace

int main(int argc, char** argv)
{
    return bench::run_step_benchmarks(argc, argv,
        { { "BM_RaceBulletStepSimulation", &bench::bare_steps<Race, dt> }, { "BM_Race", &BM_Race },
            { "BM_RacePaired", &bench::paired_steps<Race, dt> },
            { "BM_RaceWorldPaired", &BM_RaceWorldPaired } });
}

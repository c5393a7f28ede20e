// tests/platform/physics/scene_fixture.h
#pragma once

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/content/scene_loader.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/physics/physics_system.h"

namespace physics_scene_test {

using namespace engine;
using namespace engine::physics;

// Every contact hook a behaviour receives, counted per receiving object as
// "hook other tag body" (body: the other's rigid body object, or "-").
inline std::map<std::string, std::map<std::string, int>>& contacts()
{
    static std::map<std::string, std::map<std::string, int>> log;
    return log;
}

inline void note_contact(const Object& receiver, std::string_view hook, const Contact& c)
{
    const Component* body = c.rigid_body.get();
    ++contacts()[receiver.name()][fmt::format(
        "{} {} {} {}", hook, c.other ? c.other->name() : "?", c.tag(), body ? body->object().name() : "-")];
}

// Logs every hook but collision stay, so the tables also cover contacts
// that no behaviour listens to.
class ContactLog final : public Behaviour {
protected:
    void on_trigger_enter(const Contact& c) override { note_contact(object(), "trigger enter", c); }
    void on_trigger_stay(const Contact& c) override { note_contact(object(), "trigger stay", c); }
    void on_trigger_exit(const Contact& c) override { note_contact(object(), "trigger exit", c); }
    void on_collision_enter(const Contact& c) override { note_contact(object(), "collision enter", c); }
    void on_collision_exit(const Contact& c) override { note_contact(object(), "collision exit", c); }
};

class StayLog final : public Behaviour {
protected:
    void on_collision_stay(const Contact& c) override { note_contact(object(), "collision stay", c); }
};

inline void register_classes()
{
    static const bool once = [] {
        engine::physics::register_classes(registry());
        registry().add<ContactLog>("ContactLog");
        registry().add<StayLog>("StayLog");
        return true;
    }();
    (void)once;
}

// A world with physics, frames of exactly one physics step (0.02 s).
// Objects from make() start inactive so their components can be set up
// first; start() activates them in the order they were made.
class SceneTest : public ::testing::Test {
public:
    static constexpr double kStep = 0.02;

    SceneTest()
    {
        register_classes();
        log::set_stderr_level(spdlog::level::off);
        contacts().clear();
    }

    void frames(int n = 1)
    {
        for (int i = 0; i < n; ++i)
            world.frame(kStep);
    }

    // An inactive object at world position `at`.
    Object& make(std::string name, Vec3 at, Object* parent = nullptr)
    {
        Object& o = world.create_object(std::move(name), parent);
        o.transform().set_position(at);
        o.set_active(false);
        m_made.emplace_back(o);
        return o;
    }
    void start()
    {
        for (auto& o : m_made)
            if (o)
                o->set_active(true);
        m_made.clear();
    }

    // Loads a scene of tests/platform/physics/data.
    void load(std::string_view scene)
    {
        if (!library) {
            auto lib = content::ContentLibrary::open(DA_TEST_DATA_DIR);
            if (!lib)
                throw std::runtime_error(lib.error().message);
            library = std::make_unique<content::ContentLibrary>(std::move(*lib));
            world.set_build_table(library->build_table(), library->scene_source());
        }
        if (auto r = world.load_scene_now(scene); !r)
            throw std::runtime_error(r.error().message);
    }

    Object& object(std::string_view path)
    {
        Object* o = world.find(path);
        if (!o)
            throw std::runtime_error("no object at " + std::string(path));
        return *o;
    }

    std::unique_ptr<content::ContentLibrary> library; // outlives the scenes
    World world;
    PhysicsSystem system { world };

private:
    std::vector<Ref<Object>> m_made;
};

} // namespace physics_scene_test

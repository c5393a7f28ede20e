// tests/platform/core/test_world.h
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/content/scene_loader.h"
#include "platform/core/binding.h"
#include "platform/core/log.h"
#include "platform/core/world.h"

namespace core_test {

using namespace engine;

// Every lifecycle call and operation of a Probe, as "label:event".
inline std::vector<std::string>& events()
{
    static std::vector<std::string> log;
    return log;
}

// A behaviour that records what the engine does to it. Its label defaults to
// its object's name.
class Probe final : public Behaviour {
public:
    enum class Fault { None, Throw, EmptyRef, EmptyEntry, EmptyCopy, EmptyStatic, BadIndex };

    std::string label;
    bool log_frames = false;
    bool keep_on_load = false; // keeps its object across loads when created
    Fault fault = Fault::None;
    int count = 0;
    float speed = 0.0f;
    Ref<Object> other;
    Ref<Probe> peer;
    List<int> items;
    List<Ref<Object>> targets;
    List<Binding> clicks;
    static inline Ref<Probe> leader; // shared by every Probe

    static void reflect(ClassBuilder<Probe>& b)
    {
        b.field("label", &Probe::label)
            .field("log_frames", &Probe::log_frames)
            .field("keep_on_load", &Probe::keep_on_load)
            .enumeration("fault", &Probe::fault,
                { { "none", Fault::None }, { "throw", Fault::Throw }, { "empty_ref", Fault::EmptyRef },
                    { "bad_index", Fault::BadIndex } })
            .field("count", &Probe::count)
            .field("speed", &Probe::speed)
            .field("other", &Probe::other)
            .field("peer", &Probe::peer)
            .field("items", &Probe::items)
            .field("targets", &Probe::targets)
            .field("clicks", &Probe::clicks)
            .operation("ping", &Probe::ping)
            .operation("set_count", &Probe::set_count)
            .operation("wake_other", &Probe::wake_other)
            .operation("sleep_other", &Probe::sleep_other)
            .static_field("leader", &Probe::leader);
    }

    void ping() { note("ping"); }
    void set_count(int v)
    {
        count = v;
        note("count=" + std::to_string(v));
    }
    void wake_other()
    {
        other->set_active(true);
        note("woke");
    }
    void sleep_other()
    {
        other->set_active(false);
        note("slept");
    }

    // Script services, reached the way a game script reaches them.
    void run_later(std::string_view operation, float delay) { invoke(operation, delay); }
    void run(Routine routine) { start_routine(std::move(routine)); }

    void note(std::string_view what) const
    {
        events().push_back((label.empty() ? object().name() : label) + ":" + std::string(what));
    }

protected:
    void on_awake() override
    {
        note("created");
        if (keep_on_load)
            world().keep_on_load(object());
    }
    void on_enable() override { note("active"); }
    void on_start() override { note("first"); }
    void on_frame() override
    {
        switch (fault) {
        case Fault::None:
            break;
        case Fault::Throw:
            throw std::runtime_error("boom");
        case Fault::EmptyRef:
            count = peer->count;
            break;
        case Fault::EmptyEntry: // the first entry is set, the second empty
            count = static_cast<int>(targets[0]->name().size() + targets[1]->name().size());
            break;
        case Fault::EmptyCopy: {
            const Ref<Probe> copy = peer; // not a field: nothing to name
            count = copy->count;
            break;
        }
        case Fault::EmptyStatic:
            count = leader->count;
            break;
        case Fault::BadIndex:
            count = items[5];
            break;
        }
        if (log_frames)
            note("frame");
    }
    void on_disable() override { note("inactive"); }
    void on_destroy() override { note("destroyed"); }
};

// A routine that records `what` once its wait is over.
inline Routine note_after(detail::WaitAwaiter wait, std::string what)
{
    co_await std::move(wait);
    events().push_back(std::move(what));
}

inline void register_test_classes()
{
    static const bool once = [] {
        registry().add<Probe>("Probe");
        return true;
    }();
    (void)once;
}

// A world whose build table is the test content under data/, with the log
// quiet on stderr (the ring and script_errors() keep everything).
class TestWorld : public ::testing::Test {
protected:
    static constexpr double kFrame = 1.0 / 60.0;

    TestWorld()
    {
        register_test_classes();
        log::set_stderr_level(spdlog::level::off);
        events().clear();
        auto lib = content::ContentLibrary::open(DA_TEST_DATA_DIR);
        if (!lib)
            throw std::runtime_error(lib.error().message);
        library = std::make_unique<content::ContentLibrary>(std::move(*lib));
        world.set_build_table(library->build_table(), library->scene_source());
    }

    void load(std::string_view scene)
    {
        auto r = world.load_scene_now(scene);
        if (!r)
            throw std::runtime_error(r.error().message);
    }

    void frames(int n = 1)
    {
        for (int i = 0; i < n; ++i)
            world.frame(kFrame);
    }

    // The recorded events so far; clears the record.
    std::vector<std::string> take_events() { return std::exchange(events(), {}); }

    Object& object(std::string_view path)
    {
        Object* o = world.find(path);
        if (!o)
            throw std::runtime_error("no object at " + std::string(path));
        return *o;
    }
    Probe& probe(std::string_view path)
    {
        Probe* p = object(path).get_component<Probe>();
        if (!p)
            throw std::runtime_error("no Probe on " + std::string(path));
        return *p;
    }

    // Log lines of the "core" module written since the test began.
    std::vector<std::string> core_log() const
    {
        std::vector<std::string> out;
        for (const auto& l : log::lines_since(m_log_start))
            if (l.module == "core")
                out.push_back(l.text);
        return out;
    }

    std::unique_ptr<content::ContentLibrary> library; // outlives the world's scenes
    World world;

private:
    std::uint64_t m_log_start = log::last_seq();
};

} // namespace core_test

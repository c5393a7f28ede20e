// tests/support/game_world.h
#pragma once

#include <cmath>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "app/app.h"
#include "flow/Loading.h"
#include "flow/appOpenad.h"
#include "gameplay/GameStarter.h"
#include "gameplay/LevelHandle.h"
#include "gameplay/Timer.h"
#include "platform/audio/audio_components.h"
#include "platform/content/scene_loader.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/services/services.h"
#include "platform/store/progress_store.h"
#include "presentation/interactiveSound.h"
#include "presentation/playfx.h"
#include "services/events_manager.h"
#include "state/GameManager1.h"
#include "state/GameManger.h"

namespace game_test {

// The game's scenes from content/, run headless at a fixed 1/60 s frame with
// a fresh in-memory store, the stand-in services and a mixer without a
// device. The game's statics start from their launch values in every test.
class GameWorld : public ::testing::Test {
protected:
    static constexpr double kFrame = 1.0 / 60.0;

    GameWorld()
    {
        app::register_all_classes();
        engine::log::set_stderr_level(spdlog::level::off);
        reset_statics();
        auto s = engine::store::ProgressStore::open(":memory:");
        if (!s)
            throw std::runtime_error(s.error().message);
        store.emplace(std::move(*s));
        engine::store::set_active_store(&*store);
        engine::services::ServiceOptions so;
        so.spawn_links = false;
        so.session_seed = 1;
        services = std::make_unique<engine::services::Services>(so);
        engine::services::set_active_services(services.get());
        auto lib = engine::content::ContentLibrary::open(DA_CONTENT_DIR);
        if (!lib)
            throw std::runtime_error(lib.error().message);
        library = std::make_unique<engine::content::ContentLibrary>(std::move(*lib));
        world.set_build_table(library->build_table(), library->scene_source());
        world.add_system(audio);
    }

    static void reset_statics() { engine::statics().reset(); }

    void load(std::string_view scene)
    {
        auto r = world.load_scene_now(scene);
        if (!r)
            throw std::runtime_error(r.error().message);
    }

    void frames(int n = 1)
    {
        for (int i = 0; i < n; ++i) {
            world.frame(kFrame);
            services->update(kFrame);
        }
    }
    // Whole frames covering that many seconds of real time.
    void seconds(double s) { frames(static_cast<int>(std::lround(s / kFrame))); }

    engine::Object& object(std::string_view path)
    {
        engine::Object* o = world.find(path);
        if (!o)
            throw std::runtime_error("no object at " + std::string(path));
        return *o;
    }
    template <class T> T& component(std::string_view path)
    {
        T* c = object(path).get_component<T>();
        if (!c)
            throw std::runtime_error("no such component on " + std::string(path));
        return *c;
    }
    // Runs a registered operation as a button or automation would.
    bool call(engine::Component& c, std::string_view op, const engine::Arg& arg = {})
    {
        return world.call(c, op, arg);
    }

    const std::string& scene() const { return world.active_scene().name; }
    std::string text_of(std::string_view path) { return component<engine::ui::Text>(path).text; }
    std::vector<std::string> event_names() const
    {
        std::vector<std::string> out;
        for (const auto& e : services->analytics()->events())
            out.push_back(e.name);
        return out;
    }
    int app_open_requests() const
    {
        int n = 0;
        for (const auto& r : services->adverts()->requests())
            n += r.kind == engine::services::AdKind::app_open ? 1 : 0;
        return n;
    }
    // Clips played once since the last call.
    std::vector<std::string> one_shots()
    {
        std::vector<std::string> out;
        for (const auto& r : mixer.take_one_shots())
            out.push_back(r.clip);
        return out;
    }

    static engine::audio::ClipLibrary small_clips()
    {
        engine::audio::ClipLibrary lib;
        for (const char* name :
            { "click", "crash", "voice_female", "voice_male", "engine", "music_1", "music_2" })
            lib.add(std::make_shared<const engine::audio::Clip>(name, std::vector<float>(441, 0.1f)));
        return lib;
    }

private:
    // Runs last: the world's final calls still see the store and services.
    struct ClearAccessors {
        ~ClearAccessors()
        {
            engine::services::set_active_services(nullptr);
            engine::store::set_active_store(nullptr);
        }
    } m_clear;

protected:
    std::optional<engine::store::ProgressStore> store;
    std::unique_ptr<engine::services::Services> services;
    std::unique_ptr<engine::content::ContentLibrary> library;
    engine::audio::Mixer mixer;
    engine::audio::AudioSystem audio { mixer, small_clips, true };
    engine::World world;
};

} // namespace game_test

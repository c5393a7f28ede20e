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

// The game as the player's executable composes it (app::App: physics, UI
// events, animation, the kit, the services, sound), headless at a fixed
// 1/60 s frame, with a fresh in-memory store and short sound clips. The
// game's statics start from their launch values in every test.
class GameWorld : public ::testing::Test {
protected:
    static constexpr double kFrame = 1.0 / 60.0;

    GameWorld()
        : app(make_app())
        , world(app->world())
        , store(world.get<engine::store::ProgressStore>())
        , services(world.get<engine::services::Services>())
        , mixer(world.get<engine::audio::AudioSystem>()->mixer())
    {
    }

    static std::unique_ptr<app::App> make_app()
    {
        engine::log::set_stderr_level(spdlog::level::off);
        app::register_all_classes(); // before the reset: launch values are taken at registration
        reset_statics();
        app::Options o;
        o.headless = true;
        o.memory_store = true;
        o.load_first_scene = false;
        o.content_dir = DA_CONTENT_DIR;
        o.seed = 1;
        o.clips = small_clips;
        auto a = app::App::create(o);
        if (!a)
            throw std::runtime_error(a.error().message);
        return std::move(*a);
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
        for (int i = 0; i < n; ++i)
            app->frame(kFrame);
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
    // Adverts of one kind asked for so far.
    int ad_requests(engine::services::AdKind kind) const
    {
        int n = 0;
        for (const auto& r : services->adverts()->requests())
            n += r.kind == kind ? 1 : 0;
        return n;
    }
    int app_open_requests() const { return ad_requests(engine::services::AdKind::app_open); }
    // The "GamePlay" custom events, as "parameter=value".
    std::vector<std::string> gameplay_events() const
    {
        std::vector<std::string> out;
        for (const auto& e : services->analytics()->events())
            if (e.name == "GamePlay")
                for (const auto& [k, v] : e.params)
                    out.push_back(k + "=" + std::to_string(v));
        return out;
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
        for (const char* name : { "click", "crash", "voice_female", "voice_male", "engine", "music_1",
                 "music_2", "music_3", "music_4" })
            lib.add(std::make_shared<const engine::audio::Clip>(name, std::vector<float>(441, 0.1f)));
        return lib;
    }

protected:
    std::unique_ptr<app::App> app;
    engine::World& world;
    engine::store::ProgressStore* store;
    engine::services::Services* services;
    engine::audio::Mixer& mixer;
};

} // namespace game_test

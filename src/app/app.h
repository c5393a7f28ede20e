// src/app/app.h
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/modules.h"
#include "platform/automation/automation.h"
#include "platform/content/scene_loader.h"
#include "platform/core/world.h"
#include "platform/services/services.h"
#include "platform/store/progress_store.h"

namespace engine::render {
class RenderSystem;
}

namespace app {

struct Options {
    bool headless = false;
    bool automation = false;
    double frame_time = 1.0 / 60.0; // fixed real frame time for headless runs
    std::uint64_t seed = 1;
    std::string scene; // name or index; empty: index 0
    std::optional<std::filesystem::path> data_dir;
    std::filesystem::path content_dir;
    std::string log_level = "info";
    long long frames = -1; // stop after this many frames (-1: no limit)
    double seconds = -1; // stop after this much game-loop real time
    bool unthrottled = false; // headless: don't wait for real time between frames
    bool fullscreen = false;
    int width = 1280, height = 720;
    bool vsync = true;
    float render_scale = 0.0f; // 3D resolution as a fraction of the window; 0: 1, or 0.5 on software GL
    bool high_dpi = true; // the window at the display's pixel density (see render::WindowDesc)
    bool software_gl = false; // known to draw on a CPU rasteriser (the web's masked GPU name)
    // Windowed: write a PNG of the frame once this much real time has passed (-1: never).
    double screenshot_after = -1;
    std::filesystem::path screenshot_file;
    // Platform services; each can be switched off (absent to the game).
    bool adverts = true;
    bool analytics = true;
    bool remote_config = true;
    double interstitial_pacing = 30.0;
    std::filesystem::path remote_config_file;
};

// The running game: the engine world, content, progress store and the
// automation protocol, wired together. One per process.
class App {
public:
    static engine::Result<std::unique_ptr<App>> create(const Options& options);
    ~App();

    // One frame of the platform loop.
    void frame(double real_dt);
    // Runs until quit (or the frame/second limit): headless loop or automation.
    int run();

    engine::World& world() { return m_world; }
    engine::store::ProgressStore* store() { return m_store ? &*m_store : nullptr; }
    engine::services::Services& services() { return *m_services; }
    engine::automation::Protocol& protocol() { return *m_protocol; }
    engine::content::ContentLibrary& content() { return *m_content; }
    const Options& options() const { return m_options; }
    // Keeps a module for the App's lifetime and calls it around each frame.
    template <class T> T& add_module(std::unique_ptr<T> m)
    {
        T& ref = *m;
        m_modules.push_back(std::move(m));
        return ref;
    }
    void request_quit() { m_quit = true; }
    // The scene renderer and its UI-pass hook (add_ui_pass); set by
    // install_presentation, headless too; nullptr before.
    engine::render::RenderSystem* render_system() const { return m_render_system; }
    void set_render_system(engine::render::RenderSystem* system) { m_render_system = system; }
    // No window could be made: from now on the App runs as headless.
    void fall_back_to_headless() { m_options.headless = true; }
    bool quit_requested() const;

private:
    explicit App(const Options& options);
    int run_automation();
    int run_headless();
    int run_windowed();
    void add_store_ops();
    void add_service_ops();

    // Declared so that destruction runs the world's last calls (scene
    // unload) while the modules, services and store still exist, and clears
    // the global accessors only after that.
    struct ClearAccessors {
        ~ClearAccessors();
    } m_clear_accessors;
    Options m_options;
    std::optional<engine::content::ContentLibrary> m_content;
    std::optional<engine::store::ProgressStore> m_store;
    std::unique_ptr<engine::services::Services> m_services;
    std::vector<std::unique_ptr<Module>> m_modules;
    engine::World m_world;
    std::unique_ptr<engine::automation::Protocol> m_protocol;
    bool m_quit = false;
    engine::render::RenderSystem* m_render_system = nullptr;
};

// Registers every engine component and game class, once per process.
void register_all_classes();

} // namespace app

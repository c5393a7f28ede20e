// src/app/app.h
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/audio/clip_library.h"
#include "platform/automation/automation.h"
#include "platform/content/scene_loader.h"
#include "platform/core/world.h"
#include "platform/replay/record.h"
#include "platform/replay/recorder.h"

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
    float render_scale = 0.0f; // 3D resolution as a fraction of the window; 0: the renderer's rule
    std::string antialias = "auto"; // "auto", "off", "fxaa" or "msaa"
    std::string shadows = "auto"; // "auto", "map" or "blobs"
    bool high_dpi = true; // the window at the display's pixel density (see render::WindowDesc)
    bool software_gl = false; // known to draw on a CPU rasteriser (the web's masked GPU name)
    // The on-screen keyboard for text fields: "auto" (the platform's rule,
    // input::needs_screen_keyboard; never headless), "on" or "off".
    std::string screen_keyboard = "auto";
    // Windowed: write a PNG of the frame once this much real time has passed (-1: never).
    double screenshot_after = -1;
    std::filesystem::path screenshot_file;
    // Platform services; each can be switched off (absent to the game).
    bool adverts = true;
    bool analytics = true;
    bool remote_config = true;
    double interstitial_pacing = 30.0;
    std::filesystem::path remote_config_file;
    // Progress in memory only (tests): nothing is read or written on disk.
    bool memory_store = false;
    // Load the first scene (--scene, else index 0) before create returns.
    bool load_first_scene = true;
    // The sound clips; empty: the game's synthesized ones (tests pass short ones).
    std::function<engine::audio::ClipLibrary()> clips;
    // The run's replay record (docs/replays.md). Empty: last-run.replay in
    // the data directory, or none when the store is in memory only.
    std::filesystem::path record_file;
    // Plays this record instead (headless, a fresh in-memory store filled as
    // recorded): the seed and the options that shape a run come from it.
    std::filesystem::path replay_file;
};

// The running game for a set of options: the engine world with every system
// and service the game uses, the content, and the automation protocol. The
// one composition of the game: the desktop executable, the web page and the
// game tests all build it here. One per process at a time.
class App {
public:
    static engine::Result<std::unique_ptr<App>> create(const Options& options);
    ~App();

    // One frame of the platform loop.
    void frame(double real_dt) { m_world->frame(real_dt); }
    // Runs until quit (or the frame/second limit): headless loop or
    // automation; with a replay file, the replay: 0 the same state, 2 a
    // difference (logged).
    int run();

    engine::World& world() { return *m_world; }
    engine::automation::Protocol& protocol() { return *m_protocol; }
    engine::content::ContentLibrary& content() { return *m_content; }
    const Options& options() const { return m_options; }
    // The window closed, the game quit (a script or automation): the loop ends.
    bool quit_requested() const { return m_world->quit_requested(); }
    // The record being written, or nullptr.
    const engine::replay::Recorder* recorder() const { return m_recorder; }

private:
    explicit App(const Options& options);
    void compose();
    void start_recording();
    void restore_recorded_start();
    int run_automation();
    int run_headless();
    int run_windowed();
    int run_replay();

    Options m_options;
    std::optional<engine::content::ContentLibrary> m_content;
    // The world owns the store, the services and the systems.
    std::unique_ptr<engine::World> m_world;
    std::unique_ptr<engine::automation::Protocol> m_protocol;
    engine::replay::Recorder* m_recorder = nullptr; // owned by the world
    std::optional<engine::replay::Record> m_replay;
};

// Registers every engine component and game class, once per process.
void register_all_classes();

} // namespace app

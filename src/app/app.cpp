#include "app/app.h"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <thread>

#include <poll.h>
#include <unistd.h>

#include "flow/register.h"
#include "gameplay/register.h"
#include "menus/register.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio_components.h"
#include "platform/audio/audio_device.h"
#include "platform/audio/mixer.h"
#include "platform/automation/fingers.h"
#include "platform/core/log.h"
#include "platform/input/sdl_input.h"
#include "platform/model/components.h"
#include "platform/physics/physics_system.h"
#include "platform/render/components.h"
#include "platform/render/display.h"
#include "platform/render/render_system.h"
#include "platform/replay/player.h"
#include "platform/services/services.h"
#include "platform/store/data_dir.h"
#include "platform/store/progress_store.h"
#include "platform/ui/advert_overlay.h"
#include "platform/ui/event_system.h"
#include "platform/ui/notice.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_pass.h"
#include "presentation/register.h"
#include "services/register.h"
#include "state/register.h"

namespace app {
namespace {
auto logger()
{
    return engine::log::get("app");
}

namespace sv = engine::services;
namespace st = engine::store;

// The progress store: the data directory's file, or memory only (tests). One
// that cannot be opened is session-only and says why in the log; the game
// still runs, and its writes answer errors.
st::ProgressStore open_store(const Options& options, const std::filesystem::path& data_dir)
{
    if (options.memory_store) {
        if (auto s = st::ProgressStore::open(":memory:"); s)
            return std::move(*s);
        return st::ProgressStore::session_only("the in-memory store could not be opened");
    }
    if (st::ensure_dir(data_dir))
        engine::log::open_file(data_dir / "drivingacademy.log");
    return st::ProgressStore::open_or_session_only(st::progress_file(data_dir));
}

namespace rp = engine::replay;
using engine::content::Node;

#ifndef DA_VERSION
#define DA_VERSION "0.0.0"
#endif

// What wrote a record: floats may round differently in another build.
std::string build_name()
{
#ifdef __EMSCRIPTEN__
    return "drivingacademy " DA_VERSION " web";
#else
    return "drivingacademy " DA_VERSION " native";
#endif
}

// The options that shape a run, as a record keeps them. The rest (window,
// renderer, paths) changes nothing a replay compares.
Node recorded_options(const Options& o)
{
    Node n = Node::object();
    n.set("frame_time", o.frame_time);
    n.set("scene", o.scene);
    n.set("load_first_scene", o.load_first_scene);
    n.set("adverts", o.adverts);
    n.set("analytics", o.analytics);
    n.set("remote_config", o.remote_config);
    n.set("interstitial_pacing", o.interstitial_pacing);
    n.set("headless", o.headless);
    n.set("automation", o.automation);
    n.set("screen_keyboard", o.screen_keyboard); // where the keys are decides what a tap hits
    return n;
}

// A replay runs headless on a fresh in-memory store, with the recording's
// options and seed, and records nothing itself.
void apply_recorded_options(Options& o, const rp::Header& h)
{
    const Node& n = h.options;
    auto flag = [&n](const char* key, bool& out) {
        if (const Node* v = n.find(key); v && v->is_bool())
            out = v->as_bool();
    };
    auto number = [&n](const char* key, double& out) {
        if (const Node* v = n.find(key); v && v->is_number())
            out = v->as_number();
    };
    o.seed = h.seed;
    number("frame_time", o.frame_time);
    if (const Node* v = n.find("scene"); v && v->is_string())
        o.scene = v->as_string();
    flag("load_first_scene", o.load_first_scene);
    if (const Node* v = n.find("screen_keyboard"); v && v->is_string())
        o.screen_keyboard = v->as_string();
    flag("adverts", o.adverts);
    flag("analytics", o.analytics);
    flag("remote_config", o.remote_config);
    number("interstitial_pacing", o.interstitial_pacing);
    o.headless = true;
    o.automation = false;
    o.memory_store = true;
    o.remote_config_file.clear();
    o.record_file.clear();
}

// One automation answer line on stdout, at once.
void answer(const std::string& line)
{
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

void register_all_classes()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    auto& r = engine::registry();
    engine::physics::register_classes(r);
    engine::render::register_classes(r);
    engine::audio::register_classes(r);
    engine::anim::register_classes(r);
    engine::model::register_classes(r);
    engine::ui::register_classes(r);
    game::register_state(r);
    game::register_presentation(r);
    game::register_flow(r);
    game::register_gameplay(r);
    game::register_services(r);
    game::register_menus(r);
}

App::App(const Options& options)
    : m_options(options)
    , m_world(std::make_unique<engine::World>(engine::WorldOptions { 0.02f, options.seed }))
{
}

App::~App()
{
    // The end mark: the run ended here, in this state.
    if (m_recorder)
        m_recorder->finish(*m_world);
    // The world's last calls (scene unload) still reach the protocol's
    // world; the protocol goes after it.
    m_world.reset();
}

engine::Result<std::unique_ptr<App>> App::create(const Options& given)
{
    register_all_classes();
    Options options = given;
    std::optional<rp::Record> replay;
    if (!options.replay_file.empty()) {
        auto record = rp::Record::read(options.replay_file);
        if (!record)
            return engine::fail("replay: {}", record.error().message);
        apply_recorded_options(options, record->header);
        // Other content is another game: say which files differ instead of
        // reporting a difference in state later.
        auto files = rp::hash_content(options.content_dir);
        if (!files)
            return engine::fail("replay: {}", files.error().message);
        if (auto diff = rp::compare_content(record->header.content, *files); !diff.empty())
            return engine::fail(
                "replay: the content in {} is not the recording's: {}", options.content_dir.string(), diff);
        if (record->header.build != build_name())
            logger()->warn("replay: recorded by {}, replayed by {}; floating-point results may differ",
                record->header.build, build_name());
        replay = std::move(*record);
    }
    auto content = engine::content::ContentLibrary::open(options.content_dir);
    if (!content)
        return engine::fail(
            "content in {} unusable: {}", options.content_dir.string(), content.error().message);
    std::unique_ptr<App> app(new App(options));
    app->m_content.emplace(std::move(*content));
    app->m_replay = std::move(replay);
    app->compose();
    // Before the first scene's scripts read anything.
    if (app->m_replay)
        app->restore_recorded_start();
    else
        app->start_recording();

    // The first scene: --scene by name or index, else index 0.
    if (!options.load_first_scene)
        return app;
    engine::World& world = *app->m_world;
    engine::Result<void> loaded;
    if (options.scene.empty()) {
        loaded = world.load_scene_now(0);
    } else if (options.scene.find_first_not_of("0123456789") == std::string::npos) {
        loaded = world.load_scene_now(std::stoi(options.scene));
    } else {
        loaded = world.load_scene_now(options.scene);
    }
    if (!loaded)
        return engine::fail("{}", loaded.error().message);
    return app;
}

// Every system and service, in the order the frame's phases call them:
// devices first, the advert card over them, the services' clocks, then
// physics, UI events, animation, the picture and the sound.
void App::compose()
{
    const Options& o = m_options;
    engine::World& world = *m_world;
    world.emplace<engine::input::SdlInput>();
    // The record sees the devices' input before the advert card takes any away.
    const bool record = !m_replay && (!o.record_file.empty() || !o.memory_store);
    if (record)
        m_recorder = &world.emplace<rp::Recorder>();
    // Automation's fingers come after the record (a replay plays their drag
    // requests again) and before the card, which takes them as it takes any.
    world.emplace<engine::automation::FingerDrags>();
    world.emplace<engine::ui::AdvertOverlay>();
    auto& notice = world.emplace<engine::ui::Notice>();

    const auto data_dir = st::resolve_data_dir(o.data_dir);
    auto& store = world.add(std::make_unique<st::ProgressStore>(open_store(o, data_dir)));

    sv::ServiceOptions so;
    so.adverts = o.adverts;
    so.analytics = o.analytics;
    so.remote_config = o.remote_config;
    so.interstitial_pacing_s = o.interstitial_pacing;
    so.spawn_links = !o.headless && !o.automation && !o.memory_store; // tests and QA never launch a browser
    if (store.is_durable() && store.file() != ":memory:")
        so.analytics_db = store.file();
    if (o.automation || o.headless)
        so.session_seed = o.seed;
    auto& services = world.emplace<sv::Services>(so);
    if (auto* rc = services.remote_config())
        rc->fetch(o.content_dir / "remote_config.json",
            o.memory_store ? std::filesystem::path() : data_dir / "remote_config.json", o.remote_config_file);

    world.set_build_table(m_content->build_table(), m_content->scene_source());
    world.on_scene_loaded = [&world](const engine::Scene&) {
        // Scene loads are the quiet moments for the store's checkpoint.
        if (auto* s = world.get<st::ProgressStore>())
            if (auto r = s->checkpoint(); !r)
                logger()->warn("{}", r.error().message);
    };

    world.emplace<engine::physics::PhysicsSystem>(world);
    auto& events = world.emplace<engine::ui::EventSystem>();
    const bool keyboard = o.screen_keyboard == "on"
        || (o.screen_keyboard == "auto" && !o.headless && engine::input::needs_screen_keyboard());
    events.set_screen_keyboard(keyboard);
    m_options.screen_keyboard = keyboard ? "on" : "off"; // as decided, for the record
    world.emplace<engine::anim::AnimationSystem>();

    engine::render::DisplayDesc dd;
    dd.headless = o.headless;
    dd.window.size = { o.width, o.height };
    dd.window.fullscreen = o.fullscreen;
    dd.window.vsync = o.vsync;
    dd.window.high_dpi = o.high_dpi;
    dd.renderer.software = o.software_gl;
    dd.renderer.scene_scale = o.render_scale > 0 ? o.render_scale : 0.0f; // 0: the renderer's choice
    using engine::render::Antialias;
    dd.renderer.antialias = o.antialias == "off" ? Antialias::Off
        : o.antialias == "fxaa"                  ? Antialias::Fxaa
        : o.antialias == "msaa"                  ? Antialias::Msaa
                                                 : Antialias::Auto;
    using engine::render::ShadowMode;
    dd.renderer.shadows = o.shadows == "map" ? ShadowMode::Map
        : o.shadows == "blobs"               ? ShadowMode::Blobs
                                             : ShadowMode::Auto;
    dd.screenshot_after = o.screenshot_after;
    dd.screenshot_file = o.screenshot_file;
    auto& display = world.emplace<engine::render::Display>(dd);
    if (!display.has_window())
        m_options.headless = true; // no window could be made: run as headless from now on
    auto& render = world.emplace<engine::render::RenderSystem>(display.renderer());
    render.add_ui_pass(
        [&world](engine::render::Frame& f, glm::ivec2 drawable) { engine::ui::draw_ui(world, f, drawable); });
    render.add_ui_pass([&world](engine::render::Frame& f, glm::ivec2 drawable) {
        engine::ui::AdvertOverlay::draw(world, f, drawable);
    });
    render.add_ui_pass(
        [&notice](engine::render::Frame& f, glm::ivec2 drawable) { notice.draw(f, drawable); });
    if (const engine::render::Window* w = display.window()) {
        render.set_drawable_size(w->drawable_size());
        world.input().screen_size = glm::vec2(w->drawable_size());
    }

    auto& mixer = world.emplace<engine::audio::Mixer>();
    bool device = false;
    if (display.has_window()) { // the sound card only for a window
        if (auto d = engine::audio::AudioDevice::open(mixer); d) {
            world.add(std::make_unique<engine::audio::AudioDevice>(std::move(*d)));
            device = true;
        } else {
            logger()->warn("{}; the game goes on without sound", d.error().message);
        }
    }
    // Headless runs advance the mixer by frame time so clips end when they would.
    auto clips = o.clips ? o.clips : [] { return engine::audio::ClipLibrary::synthesize(); };
    auto& audio = world.emplace<engine::audio::AudioSystem>(mixer, std::move(clips), !device);
    if (display.has_window())
        audio.ensure_clips(); // at start-up, not in the middle of play

    m_protocol = std::make_unique<engine::automation::Protocol>(world);
    m_protocol->frame_time = o.frame_time;
    m_protocol->run_frame = [this](double dt) { frame(dt); };
    auto& p = *m_protocol;
    st::add_automation_ops(p, world);
    sv::add_automation_ops(p, world);
    engine::physics::add_automation_ops(p, world);
    engine::ui::add_automation_ops(p, world);
    engine::render::add_automation_ops(p, world);
    engine::audio::add_automation_ops(p, world);
    if (m_recorder)
        p.on_carried_out = [this](const Node& request) { m_recorder->note_request(*m_world, request); };
}

void App::start_recording()
{
    if (!m_recorder)
        return;
    const Options& o = m_options;
    engine::World& world = *m_world;
    const auto file
        = o.record_file.empty() ? st::resolve_data_dir(o.data_dir) / "last-run.replay" : o.record_file;
    rp::Header h;
    h.build = build_name();
    h.seed = o.seed;
    h.options = recorded_options(o);
    if (auto files = rp::hash_content(o.content_dir); files)
        h.content = std::move(*files);
    else
        logger()->warn("replay: {}; the record will not know the content", files.error().message);
    if (const auto* store = world.get<st::ProgressStore>())
        h.store = store->entries();
    if (auto* services = world.get<sv::Services>(); services && services->remote_config())
        for (const auto& [key, value] : services->remote_config()->values())
            h.remote_config[key] = value.value_or(false); // a value that is not boolean reads false
    if (auto r = m_recorder->start(file, h); !r)
        logger()->warn("{}; this run is not recorded", r.error().message);
}

// The store and the remote values as the recording started with them.
void App::restore_recorded_start()
{
    engine::World& world = *m_world;
    if (auto* store = world.get<st::ProgressStore>())
        for (const auto& [key, value] : m_replay->header.store)
            if (auto r = store->set(key, value); !r)
                logger()->warn("replay: {}", r.error().message);
    if (auto* services = world.get<sv::Services>(); services && services->remote_config())
        for (const auto& [key, value] : m_replay->header.remote_config)
            services->remote_config()->set(key, value);
}

int App::run()
{
    if (m_replay)
        return run_replay();
    if (!m_options.headless)
        return run_windowed();
    return m_options.automation ? run_automation() : run_headless();
}

int App::run_windowed()
{
    // Real time drives the frames; vsync (or the frame cap) paces them.
    // Automation requests, if any, are read between frames without waiting.
    using clock = std::chrono::steady_clock;
    auto last = clock::now();
    std::string pending;
    long long frames = 0;
    while (!quit_requested()) {
        if (m_options.frames >= 0 && frames >= m_options.frames)
            break;
        if (m_options.automation) {
            pollfd fd { 0, POLLIN, 0 };
            while (poll(&fd, 1, 0) > 0 && (fd.revents & (POLLIN | POLLHUP))) {
                char buf[4096];
                const ssize_t n = read(0, buf, sizeof buf);
                if (n <= 0) {
                    m_world->request_quit();
                    break;
                }
                pending.append(buf, static_cast<std::size_t>(n));
                for (std::size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
                    answer(m_protocol->handle(pending.substr(0, nl)));
                    pending.erase(0, nl + 1);
                }
            }
        }
        const auto now = clock::now();
        const double dt = std::chrono::duration<double>(now - last).count();
        last = now;
        frame(dt);
        ++frames;
        if (m_options.seconds >= 0 && m_world->time().real_time >= m_options.seconds)
            break;
    }
    return 0;
}

int App::run_automation()
{
    // Headless automation: time moves only when a request says so.
    std::string line;
    while (!quit_requested() && std::getline(std::cin, line)) {
        answer(m_protocol->handle(line));
    }
    return 0;
}

int App::run_replay()
{
    const rp::Verdict v = rp::play(*m_replay, *m_world, *m_protocol, [this](double dt) { frame(dt); });
    auto log = engine::log::get("replay");
    if (v.same) {
        log->info("replay of {}: {}", m_options.replay_file.string(), v.report);
        return 0;
    }
    log->error("replay of {}: {}", m_options.replay_file.string(), v.report);
    return 2;
}

int App::run_headless()
{
    using clock = std::chrono::steady_clock;
    const auto dt = std::chrono::duration<double>(m_options.frame_time);
    auto next = clock::now();
    long long frames = 0;
    double elapsed = 0;
    while (!quit_requested()) {
        if (m_options.frames >= 0 && frames >= m_options.frames)
            break;
        if (m_options.seconds >= 0 && elapsed >= m_options.seconds - 1e-9)
            break;
        frame(m_options.frame_time);
        ++frames;
        elapsed += m_options.frame_time;
        if (!m_options.unthrottled) {
            // The desktop loop paces frames; the frame itself never waits.
            next += std::chrono::duration_cast<clock::duration>(dt);
            std::this_thread::sleep_until(next);
        }
    }
    logger()->info("ran {} frames ({:.2f} s of game loop); bye", frames, elapsed);
    return 0;
}

} // namespace app

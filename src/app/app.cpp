#include "app/app.h"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <thread>

#include <poll.h>
#include <unistd.h>

#include "app/engine_sound.h"
#include "app/sample_behaviours.h"
#include "platform/core/log.h"
#include "platform/store/data_dir.h"

namespace app {
namespace {
auto logger()
{
    return engine::log::get("app");
}
} // namespace

void register_all_classes()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    register_samples(engine::registry());
    register_physics(engine::registry());
    register_presentation(engine::registry());
    register_ui(engine::registry());
    engine::registry().add<EngineSound>("EngineSound");
    register_game(engine::registry());
}

App::App(const Options& options)
    : m_options(options)
    , m_world(engine::WorldOptions { 0.02f, options.seed })
{
}

App::~App() = default;

App::ClearAccessors::~ClearAccessors()
{
    engine::services::set_active_services(nullptr);
    engine::store::set_active_store(nullptr);
}

engine::Result<std::unique_ptr<App>> App::create(const Options& options)
{
    register_all_classes();
    std::unique_ptr<App> app(new App(options));

    // Progress store. One that cannot be opened is session-only and says why
    // in the log; the game still runs, and its writes answer errors.
    const auto data_dir = engine::store::resolve_data_dir(options.data_dir);
    if (engine::store::ensure_dir(data_dir))
        engine::log::open_file(data_dir / "drivingacademy.log");
    app->m_store.emplace(
        engine::store::ProgressStore::open_or_session_only(engine::store::progress_file(data_dir)));

    engine::services::ServiceOptions so;
    so.adverts = options.adverts;
    so.analytics = options.analytics;
    so.remote_config = options.remote_config;
    so.interstitial_pacing_s = options.interstitial_pacing;
    so.spawn_links = !options.headless && !options.automation; // tests and QA never launch a browser
    if (app->m_store->is_durable())
        so.analytics_db = app->m_store->file();
    if (options.automation || options.headless)
        so.session_seed = options.seed;
    app->m_services = std::make_unique<engine::services::Services>(so);
    engine::services::set_active_services(app->m_services.get());
    engine::store::set_active_store(app->store());
    if (auto* rc = app->m_services->remote_config())
        rc->fetch(options.content_dir / "remote_config.json", data_dir / "remote_config.json",
            options.remote_config_file);

    auto content = engine::content::ContentLibrary::open(options.content_dir);
    if (!content)
        return engine::fail(
            "content in {} unusable: {}", options.content_dir.string(), content.error().message);
    app->m_content.emplace(std::move(*content));
    app->m_world.set_build_table(app->m_content->build_table(), app->m_content->scene_source());
    app->m_world.on_scene_loaded = [a = app.get()](const engine::Scene&) {
        // Scene loads are the quiet moments for the store's checkpoint.
        if (a->m_store)
            if (auto r = a->m_store->checkpoint(); !r)
                logger()->warn("{}", r.error().message);
    };

    app->m_protocol = std::make_unique<engine::automation::Protocol>(app->m_world);
    app->m_protocol->frame_time = options.frame_time;
    app->m_protocol->run_frame = [a = app.get()](double dt) { a->frame(dt); };
    app->add_store_ops();
    app->add_service_ops();
    install_physics(*app);
    install_presentation(*app);
    install_ui(*app);
    install_advert_overlay(*app);

    // The first scene: --scene by name or index, else index 0.
    engine::Result<void> loaded;
    if (options.scene.empty()) {
        loaded = app->m_world.load_scene_now(0);
    } else if (options.scene.find_first_not_of("0123456789") == std::string::npos) {
        loaded = app->m_world.load_scene_now(std::stoi(options.scene));
    } else {
        loaded = app->m_world.load_scene_now(options.scene);
    }
    if (!loaded)
        return engine::fail("{}", loaded.error().message);
    return app;
}

void App::add_store_ops()
{
    using engine::content::Node;
    m_protocol->add("store", [this](const Node&) -> engine::Result<Node> {
        Node keys = Node::array();
        for (const auto& [key, value] : m_store->entries()) {
            Node e = Node::object();
            e.set("key", key);
            std::visit(
                [&](const auto& v) {
                    using V = std::decay_t<decltype(v)>;
                    e.set("type",
                        std::is_same_v<V, int>         ? "int"
                            : std::is_same_v<V, float> ? "float"
                                                       : "text");
                    e.set("value", Node(v));
                },
                value);
            keys.push(std::move(e));
        }
        Node n = Node::object();
        n.set("keys", std::move(keys));
        return n;
    });
    m_protocol->add("store_set", [this](const Node& req) -> engine::Result<Node> {
        const Node* key = req.find("key");
        const Node* type = req.find("type");
        const Node* value = req.find("value");
        if (!key || !key->is_string() || !type || !type->is_string() || !value)
            return engine::fail("store_set needs \"key\", \"type\" (int, float or text) and \"value\"");
        engine::Result<void> r;
        if (type->as_string() == "int" && value->is_int())
            r = m_store->set_int(key->as_string(), static_cast<int>(value->as_int()));
        else if (type->as_string() == "float" && value->is_number())
            r = m_store->set_float(key->as_string(), static_cast<float>(value->as_number()));
        else if (type->as_string() == "text" && value->is_string())
            r = m_store->set_text(key->as_string(), value->as_string());
        else
            return engine::fail("\"value\" does not match type '{}' (int, float or text)", type->as_string());
        if (!r)
            return engine::fail(r.error());
        return Node::object();
    });
}

void App::add_service_ops()
{
    using engine::content::Node;
    namespace sv = engine::services;
    const auto absent = [](const char* what) { return engine::fail("{} service is switched off", what); };
    m_protocol->add("events", [this, absent](const Node&) -> engine::Result<Node> {
        auto* a = m_services->analytics();
        if (!a)
            return absent("the analytics");
        Node list = Node::array();
        for (const auto& e : a->events()) {
            Node ev = Node::object();
            ev.set("name", e.name);
            Node params = Node::object();
            for (const auto& [k, v] : e.params)
                params.set(k, v);
            ev.set("params", std::move(params));
            ev.set("real_time", e.real_time);
            list.push(std::move(ev));
        }
        Node n = Node::object();
        n.set("events", std::move(list));
        return n;
    });
    m_protocol->add("ads", [this, absent](const Node&) -> engine::Result<Node> {
        auto* ads = m_services->adverts();
        if (!ads)
            return absent("the advertising");
        Node list = Node::array();
        for (const auto& r : ads->requests()) {
            Node e = Node::object();
            e.set("kind", std::string(sv::to_string(r.kind)));
            e.set("time", r.real_time);
            e.set("outcome", std::string(sv::to_string(r.outcome)));
            e.set("end", std::string(sv::to_string(r.end)));
            list.push(std::move(e));
        }
        Node n = Node::object();
        n.set("requests", std::move(list));
        if (auto cur = ads->current()) {
            Node c = Node::object();
            c.set("kind", std::string(sv::to_string(cur->kind)));
            c.set("seconds_left", cur->seconds_left);
            c.set("can_close", cur->can_close);
            n.set("on_show", std::move(c));
        }
        return n;
    });
    m_protocol->add("ad_finish", [this, absent](const Node& req) -> engine::Result<Node> {
        auto* ads = m_services->adverts();
        if (!ads)
            return absent("the advertising");
        const Node* w = req.find("watched");
        if (!w || !w->is_bool())
            return engine::fail("ad_finish needs \"watched\": true or false");
        if (!ads->finish(w->as_bool()))
            return engine::fail("no rewarded advert is on show");
        Node n = Node::object();
        n.set("note", "a watched advert's reward is delivered on the next frame");
        return n;
    });
    m_protocol->add("ad_show", [this, absent](const Node& req) -> engine::Result<Node> {
        auto* ads = m_services->adverts();
        if (!ads)
            return absent("the advertising");
        const Node* kind = req.find("kind");
        const std::string k = kind && kind->is_string() ? kind->as_string() : "";
        if (k == "interstitial")
            ads->request_interstitial();
        else if (k == "app_open")
            ads->request_app_open();
        else if (k == "rewarded")
            ads->show_rewarded();
        else if (k == "banner")
            ads->show_banner();
        else if (k == "hide_banner")
            ads->hide_banner();
        else
            return engine::fail(
                "ad_show needs \"kind\": interstitial, app_open, rewarded, banner or hide_banner");
        return Node::object();
    });
    m_protocol->add("remote_config", [this, absent](const Node& req) -> engine::Result<Node> {
        auto* rc = m_services->remote_config();
        if (!rc)
            return absent("the remote-configuration");
        const Node* key = req.find("key");
        const Node* value = req.find("value");
        if (!key || !key->is_string() || !value || !value->is_bool())
            return engine::fail("remote_config needs \"key\" and a boolean \"value\"");
        rc->set(key->as_string(), value->as_bool());
        return Node::object();
    });
    m_protocol->add("os", [this, absent](const Node&) -> engine::Result<Node> {
        auto* os = m_services->operating_system();
        if (!os)
            return absent("the operating-system");
        Node links = Node::array();
        for (const auto& l : os->links()) {
            Node e = Node::object();
            e.set("url", l.url);
            e.set("opened", l.opened);
            e.set("reason", l.reason);
            links.push(std::move(e));
        }
        Node shares = Node::array();
        for (const auto& sh : os->shares()) {
            Node e = Node::object();
            e.set("text", sh.text);
            Node fields = Node::object();
            for (const auto& [k, v] : sh.fields)
                fields.set(k, v);
            e.set("fields", std::move(fields));
            shares.push(std::move(e));
        }
        Node n = Node::object();
        n.set("links", std::move(links));
        n.set("shares", std::move(shares));
        n.set("quit_requests", os->quit_requests());
        return n;
    });
}

void App::frame(double real_dt)
{
    for (auto& m : m_modules)
        m->before_frame(real_dt);
    m_services->update(real_dt);
    m_world.frame(real_dt);
    for (auto& m : m_modules)
        m->after_frame();
    // Without a window nobody pumps input: this frame's edges and queued
    // pointer events are spent now, so they are delivered once.
    if (m_options.headless)
        m_world.input().begin_frame();
    if (auto* os = m_services->operating_system(); os && os->quit_requested())
        m_quit = true;
}

bool App::quit_requested() const
{
    return m_quit || m_protocol->quit_requested();
}

int App::run()
{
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
                    m_quit = true;
                    break;
                }
                pending.append(buf, static_cast<std::size_t>(n));
                for (std::size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
                    const std::string answer = m_protocol->handle(pending.substr(0, nl));
                    pending.erase(0, nl + 1);
                    std::fwrite(answer.data(), 1, answer.size(), stdout);
                    std::fputc('\n', stdout);
                    std::fflush(stdout);
                }
            }
        }
        const auto now = clock::now();
        const double dt = std::chrono::duration<double>(now - last).count();
        last = now;
        frame(dt);
        ++frames;
        if (m_options.seconds >= 0 && m_world.time().real_time >= m_options.seconds)
            break;
    }
    return 0;
}

int App::run_automation()
{
    // Headless automation: time moves only when a request says so.
    std::string line;
    while (!quit_requested() && std::getline(std::cin, line)) {
        const std::string answer = m_protocol->handle(line);
        std::fwrite(answer.data(), 1, answer.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
    return 0;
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

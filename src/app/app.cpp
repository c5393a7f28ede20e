#include "app/app.h"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <thread>

#include "app/sample_behaviours.h"
#include "platform/core/log.h"
#include "platform/store/data_dir.h"

namespace app {
namespace {
auto logger() { return engine::log::get("app"); }
} // namespace

void register_all_classes()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    register_samples(engine::registry());
}

App::App(const Options& options) : m_options(options), m_world(engine::WorldOptions { 0.02f, options.seed }) { }

App::~App() = default;

engine::Result<std::unique_ptr<App>> App::create(const Options& options)
{
    register_all_classes();
    std::unique_ptr<App> app(new App(options));

    // Progress store. An unusable data directory is said clearly; the game
    // still runs, keeping progress for this session only.
    const auto data_dir = engine::store::resolve_data_dir(options.data_dir);
    if (auto ok = engine::store::ensure_dir(data_dir); !ok) {
        logger()->error("{}; progress will not be saved this session", ok.error().message);
    } else {
        engine::log::open_file(data_dir / "drivingacademy.log");
        if (auto s = engine::store::ProgressStore::open(engine::store::progress_file(data_dir)); s)
            app->m_store.emplace(std::move(*s));
        else
            logger()->error("{}; progress will not be saved this session", s.error().message);
    }
    if (!app->m_store) {
        if (auto s = engine::store::ProgressStore::open(":memory:"); s)
            app->m_store.emplace(std::move(*s));
    }

    auto content = engine::content::ContentLibrary::open(options.content_dir);
    if (!content)
        return engine::fail("content in {} unusable: {}", options.content_dir.string(), content.error().message);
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
                    e.set("type", std::is_same_v<V, int> ? "int" : std::is_same_v<V, float> ? "float" : "text");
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

void App::frame(double real_dt) { m_world.frame(real_dt); }

bool App::quit_requested() const { return m_quit || m_protocol->quit_requested(); }

int App::run() { return m_options.automation ? run_automation() : run_headless(); }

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

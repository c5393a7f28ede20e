// The drivingacademy page: the browser's entry point in place of main.cpp.
//
// main() asks the page (web/pre.js) to mount the data folder /data on
// IndexedDB and load it; once that is done (or has failed) da_web_start
// creates the App and hands its frame to the browser's animation loop.
// main() has returned by then and static destructors never run on the web,
// so the App lives on the heap for the page's lifetime and nothing relies on
// a destructor to save anything: every store write starts a file-system sync.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include <GLES3/gl3.h>
#include <SDL.h>
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include "app/app.h"
#include "platform/core/log.h"
#include "platform/render/render_system.h"
#include "platform/render/renderer.h"
#include "platform/services/services.h"
#include "platform/store/progress_store.h"

namespace {

auto logger()
{
    return engine::log::get("app");
}

// Stands in for the renderer while the build has no window module: a WebGL 2
// context on the page's canvas cleared to a sky, a ground and a road stripe,
// so the page shows it is running. Unused once a module opens a window.
class FallbackPicture {
public:
    static std::unique_ptr<FallbackPicture> create()
    {
        EmscriptenWebGLContextAttributes attrs;
        emscripten_webgl_init_context_attributes(&attrs);
        attrs.majorVersion = 2;
        attrs.minorVersion = 0;
        attrs.alpha = false;
        const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context("#canvas", &attrs);
        if (context <= 0)
            return nullptr;
        emscripten_webgl_make_context_current(context);
        return std::unique_ptr<FallbackPicture>(new FallbackPicture());
    }

    void draw()
    {
        // The drawing buffer follows the canvas's CSS size in device pixels.
        double css_w = 0, css_h = 0;
        emscripten_get_element_css_size("#canvas", &css_w, &css_h);
        const double ratio = emscripten_get_device_pixel_ratio();
        const int w = static_cast<int>(css_w * ratio + 0.5);
        const int h = static_cast<int>(css_h * ratio + 0.5);
        if (w <= 0 || h <= 0)
            return;
        emscripten_set_canvas_element_size("#canvas", w, h);
        glViewport(0, 0, w, h);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0.53f, 0.74f, 0.92f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, w, h * 2 / 5);
        glClearColor(0.36f, 0.55f, 0.33f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glScissor(0, h / 8, w, h / 8);
        glClearColor(0.25f, 0.25f, 0.27f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
    }

private:
    FallbackPicture() = default;
};

// The GPU behind WebGL 2 as the browser names it unmasked (GL_RENDERER
// reads a generic name on the web), from a throwaway context; empty if the
// browser hides it. The caller frees the text.
EM_JS(char*, unmasked_renderer, (), {
    var name = "";
    try {
        var gl = document.createElement("canvas").getContext("webgl2");
        var info = gl && gl.getExtension("WEBGL_debug_renderer_info");
        if (info)
            name = String(gl.getParameter(info.UNMASKED_RENDERER_WEBGL) || "");
        var lose = gl && gl.getExtension("WEBGL_lose_context");
        if (lose)
            lose.loseContext();
    } catch (e) {
        name = "";
    }
    return allocateUTF8(name);
});

// "?scale=0.5" on the page's address sets the 3D resolution (0.25..1); 0 when absent.
EM_JS(double, scale_from_address, (), {
    var v = Number(new URLSearchParams(location.search).get("scale"));
    return v > 0 ? v : 0;
});

// "?hidpi=1" or "?hidpi=0" on the page's address: the canvas at the
// device's pixel density or at one pixel per CSS pixel; -1 when absent.
EM_JS(int, hidpi_from_address, (), {
    var v = new URLSearchParams(location.search).get("hidpi");
    return v == "1" ? 1 : v == "0" ? 0 : -1;
});

// "?keyboard=1" or "?keyboard=0" on the page's address: the game's on-screen
// keyboard for text fields on or off whatever the device; "auto" when absent.
EM_JS(int, keyboard_from_address, (), {
    var v = new URLSearchParams(location.search).get("keyboard");
    return v == "1" ? 1 : v == "0" ? 0 : -1;
});

// "?automation=1" on the address the page was opened with: tests drive the
// game through window.daAutomation. Read from the navigation itself, so a
// script that rewrites the address bar (history.replaceState) gains nothing.
EM_JS(int, opened_for_testing, (), {
    var url = location.href;
    try {
        var nav = performance.getEntriesByType("navigation")[0];
        if (nav && nav.name)
            url = nav.name;
    } catch (e) {
    }
    return new URL(url).searchParams.get("automation") == "1" ? 1 : 0;
});

bool is_software_name(const std::string& name)
{
    for (const char* s : { "SwiftShader", "llvmpipe", "softpipe" })
        if (name.find(s) != std::string::npos)
            return true;
    return false;
}

struct WebGame {
    std::unique_ptr<app::App> app;
    std::unique_ptr<FallbackPicture> fallback;
    double last_ms = -1;
    std::int64_t frames = 0;
    std::int64_t presses = 0; // pointer presses the game's input state kept after the frame
    std::int64_t downs = 0; // finger downs and real mouse downs SDL received from the page
    std::int64_t ups = 0; // the same for finger ups and real mouse ups
    bool storage = false;
    std::string gpu; // the unmasked WebGL renderer name, or empty
    bool software_gl = false;
    bool high_dpi = true; // the canvas at the device's pixel density
    bool automation = false; // the page was opened for testing (?automation=1)
    bool held = false; // paused behind the page's portrait overlay
    std::string answer; // the last automation answer, read by the page
};

// Never destroyed: the page ends without running static destructors.
WebGame& game()
{
    static auto* g = new WebGame();
    return *g;
}

void run_frame(double real_dt)
{
    WebGame& g = game();
    g.app->frame(real_dt);
    for (const auto& e : g.app->world().input().pointer_events)
        if (e.kind == engine::PointerEvent::Kind::Press)
            ++g.presses;
    if (g.fallback)
        g.fallback->draw();
    if (++g.frames == 1)
        EM_ASM(Module.daFirstFrame && Module.daFirstFrame());
}

// Sees every SDL event as the page delivers it, before any module consumes
// it: one tap must arrive as one finger down (a mouse down synthesised from a
// touch is marked and not counted; one the browser sends itself would be).
int count_downs(void* user, SDL_Event* e)
{
    auto& g = *static_cast<WebGame*>(user);
    if (e->type == SDL_FINGERDOWN || (e->type == SDL_MOUSEBUTTONDOWN && e->button.which != SDL_TOUCH_MOUSEID))
        ++g.downs;
    if (e->type == SDL_FINGERUP || (e->type == SDL_MOUSEBUTTONUP && e->button.which != SDL_TOUCH_MOUSEID))
        ++g.ups;
    return 1;
}

// True while the page covers the game with its "turn your phone sideways"
// overlay (web/shell.html keeps Module.daCovered).
EM_JS(int, page_covers_game, (), { return Module.daCovered ? 1 : 0; });

// The player can neither see nor reach a covered game, so it pauses as on a
// focus loss: behaviours and the operating-system service hear the focus go,
// as from the desktop's window, and no frame runs, as in a hidden tab, so no
// game or real time passes. Uncovered, the focus comes back.
void hold(WebGame& g, bool covered)
{
    if (covered == g.held)
        return;
    g.held = covered;
    engine::World& world = g.app->world();
    world.deliver_focus(!covered);
}

void tick()
{
    WebGame& g = game();
    const double now = emscripten_get_now();
    // The first frame runs even when covered: it takes the loading screen away.
    hold(g, g.frames > 0 && page_covers_game() != 0);
    if (g.held) {
        g.last_ms = now; // the frame after the pause takes one frame's time
        return;
    }
    const double dt = g.last_ms < 0 ? 1.0 / 60.0 : (now - g.last_ms) / 1000.0;
    g.last_ms = now;
    run_frame(dt);
    if (g.app->quit_requested()) {
        emscripten_cancel_main_loop();
        EM_ASM(Module.daNotice && Module.daNotice('The game has ended. Reload the page to play again.'));
    }
}

EM_JS(void, show_fatal, (const char* message), {
    if (Module.daFatal)
        Module.daFatal(UTF8ToString(message));
});

// Where the replay record is: window.daDownloadReplay (web/pre.js) reads it
// from the file system itself, so a download works after the game aborted.
EM_JS(void, publish_replay_path, (const char* path), { Module.daReplayPath = UTF8ToString(path); });

// Browser-only facts for tests: frames drawn, pointer downs and presses, storage, renderer.
void add_web_op(WebGame& g)
{
    using engine::content::Node;
    g.app->protocol().add("web", [&g](const Node&) -> engine::Result<Node> {
        Node n = Node::object();
        n.set("frames", g.frames);
        n.set("presses", g.presses);
        n.set("downs", g.downs);
        n.set("ups", g.ups);
        n.set("storage", g.storage);
        n.set("renderer", g.fallback ? "fallback" : "game");
        n.set("gpu", g.gpu);
        n.set("software_gl", g.software_gl);
        const auto* system = g.app->world().get<engine::render::RenderSystem>();
        const auto* renderer = system ? system->renderer() : nullptr;
        n.set("scene_scale", renderer ? renderer->scene_scale() : 1.0f); // the 3D resolution drawn
        n.set("high_dpi", g.high_dpi);
        // What the game's input read from the device's motion this frame.
        const auto& a = g.app->world().input().acceleration;
        Node tilt = Node::array();
        for (float v : { a.x, a.y, a.z })
            tilt.push(Node(v));
        n.set("tilt", std::move(tilt));
        n.set("held", g.held);
        Node focus = Node::array(); // each focus change the OS service heard: true gained, false lost
        if (auto* os = engine::services::operating_system(g.app->world()))
            for (bool f : os->focus_changes())
                focus.push(Node(f));
        n.set("focus", std::move(focus));
        return n;
    });
}

} // namespace

extern "C" {

// Called by the page once /data is loaded (storage_ok 1) or unusable (0).
EMSCRIPTEN_KEEPALIVE void da_web_start(int storage_ok)
{
    WebGame& g = game();
    if (g.app)
        return;
    g.storage = storage_ok != 0;

    app::Options opt;
    opt.headless = false;
    opt.content_dir = "/content";
    // Without storage the game keeps its files in a folder of its own: an
    // IndexedDB that answers after the page gave up on it still fills /data
    // then, and must not overwrite the store the game has open.
    opt.data_dir = g.storage ? "/data" : "/visit";
    const int w = EM_ASM_INT(return window.innerWidth);
    const int h = EM_ASM_INT(return window.innerHeight);
    if (w > 0 && h > 0) {
        opt.width = w;
        opt.height = h;
    }
    // The renderer cannot tell software GL on the web (the name it reads is
    // masked), so it is found here and passed on: a CPU rasteriser then gets
    // the renderer's software-GL settings (half-resolution 3D unless the
    // address asks otherwise, the smaller shadow map).
    if (char* name = unmasked_renderer()) {
        g.gpu = name;
        std::free(name);
    }
    g.software_gl = is_software_name(g.gpu);
    opt.software_gl = g.software_gl;
    const double asked = scale_from_address();
    opt.render_scale = asked > 0 ? static_cast<float>(asked) : 0.0f;
    // A CPU rasteriser drawing a phone's 3 pixels a point shades nine times
    // the pixels of one a point and falls far below a playable frame rate:
    // there the canvas takes one pixel per CSS pixel and the page scales it.
    const int hidpi = hidpi_from_address();
    opt.high_dpi = hidpi >= 0 ? hidpi == 1 : !g.software_gl;
    g.high_dpi = opt.high_dpi;
    // A phone's browser raises no keyboard for the canvas: the game shows its
    // own on a touch-first page (input::needs_screen_keyboard) unless asked.
    const int keyboard = keyboard_from_address();
    opt.screen_keyboard = keyboard < 0 ? "auto" : keyboard == 1 ? "on" : "off";
    // The replay record in memory, not on IndexedDB: it grows every frame and
    // each store sync would copy it whole. window.daDownloadReplay saves it.
    opt.record_file = "/tmp/last-run.replay";
    auto created = app::App::create(opt);
    if (!created) {
        logger()->critical("{}", created.error().message);
        show_fatal(created.error().message.c_str());
        return;
    }
    g.app = std::move(*created);
    if (!g.storage) {
        logger()->warn("browser storage unavailable; progress is kept for this visit only");
        EM_ASM(Module.daNotice
            && Module.daNotice('This browser does not let the game save: '
                + 'your progress is kept until you close the page.'));
    } else if (auto* store = g.app->world().get<engine::store::ProgressStore>()) {
        // Coalesced in the page: one sync at a time, one more if writes came meanwhile.
        store->set_after_write([] { EM_ASM(Module.daSyncData && Module.daSyncData()); });
    }
    g.app->protocol().run_frame = [](double dt) { run_frame(dt); };
    add_web_op(g);
    if (const auto* recorder = g.app->recorder(); recorder && recorder->recording())
        publish_replay_path(recorder->file().c_str());

    // No window module in this build: show that the page runs all the same.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        g.fallback = FallbackPicture::create();
    else
        SDL_AddEventWatch(count_downs, &g);

    EM_ASM(Module.daStarted && Module.daStarted());
    emscripten_set_main_loop(tick, 0, false);
}

// One automation request (a JSON object) in, one answer out; the text stays
// valid until the next call. window.daAutomation wraps it. Refused unless the
// page was opened for testing: any script in the page can call this.
EMSCRIPTEN_KEEPALIVE const char* da_automation(const char* request)
{
    WebGame& g = game();
    if (!g.automation)
        g.answer = R"({"ok":false,"error":"automation is off"})";
    else if (!g.app)
        g.answer = R"({"ok":false,"error":"the game is still loading"})";
    else
        g.answer = g.app->protocol().handle(request ? request : "");
    return g.answer.c_str();
}

} // extern "C"

int main()
{
    game().automation = opened_for_testing() != 0;
    if (game().automation)
        EM_ASM(Module.daOpenAutomation());
    // The page mounts /data and calls da_web_start when it is loaded.
    EM_ASM(Module.daMountData(function(ok) { Module._da_web_start(ok ? 1 : 0); }));
    return 0;
}

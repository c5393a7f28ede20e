// Window, renderer, input, audio and animation inside the game.
#include <SDL.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <algorithm>
#include <cctype>
#include <chrono>
#include <memory>
#include <optional>

#include "app/app.h"
#include "app/modules.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio_components.h"
#include "platform/audio/audio_device.h"
#include "platform/core/log.h"
#include "platform/render/components.h"
#include "platform/render/image.h"
#include "platform/render/render_system.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"

namespace app {
namespace {

// Connects the game world to SDL: window, renderer, sound card, controllers and tilt sensor.
// install_presentation hands a module to the App and then calls its start, which opens what it can
// and adds the animation, render and audio systems to the world. Each frame, before_frame drains
// SDL's events into the world's input state, the world runs, and after_frame presents the picture.
// An empty m_window is the mark of a headless run: both frame hooks then do nothing, while the
// systems still run. Automation requests for screenshots and audio state read the same renderer
// and mixer.
auto logger()
{
    return engine::log::get("app");
}

using engine::content::Node;
namespace render = engine::render;
namespace audio = engine::audio;

// Gives keys the lower-case names the input state uses: SDL's "Left Shift" becomes "left shift"
// and "F11" becomes "f11", the form handle compares with.
std::string key_name(SDL_Keycode key)
{
    std::string name = SDL_GetKeyName(key);
    // std::tolower is undefined for negative values, so each byte passes through unsigned char
    // first.
    std::transform(name.begin(), name.end(), name.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name;
}

// Maps a raw stick or trigger value to -1..1 and flattens small readings to zero. With a dead zone
// of 0.12, 3000 gives 0.09 and so 0, while 16384 gives about 0.5. The remaining range is not
// stretched, so output jumps from 0 to 0.12 at the edge.
float axis(Sint16 v, float dead_zone)
{
    // The clamp is for the lowest value: -32768 / 32767 falls just below -1.
    const float x = std::clamp(static_cast<float>(v) / 32767.0f, -1.0f, 1.0f);
    if (std::abs(x) < dead_zone)
        return 0.0f;
    return x;
}

// The window, renderer and sound card of a windowed run, and the systems
// that bring the scene's cameras, meshes, sounds and animations to them.
// Headless it keeps only the systems (no window, no drawing, no device).
class PresentationModule final : public Module {
public:
    explicit PresentationModule(App& app)
        : m_app(app)
    {
    }
    ~PresentationModule() override;

    void start();
    void before_frame(double real_dt) override;
    void after_frame() override;

private:
    void open_window();
    void pump_events();
    void handle(const SDL_Event& e);
    void add_ops();
    engine::Result<void> screenshot(const std::filesystem::path& file, bool redraw);
    glm::vec2 to_pixels(float x, float y) const;

    App& m_app;
    // Destroyed bottom-up: systems first, the renderer before its window,
    // the sound card before its mixer.
    std::optional<render::Window> m_window;
    std::optional<render::Renderer> m_renderer;
    audio::Mixer m_mixer;
    std::optional<audio::AudioDevice> m_device;
    std::unique_ptr<render::RenderSystem> m_render;
    std::unique_ptr<audio::AudioSystem> m_audio;
    engine::anim::AnimationSystem m_anim;

    // The one controller in use, or nullptr. Opened at start-up or when one is plugged in; further
    // controllers are ignored while it is held.
    SDL_GameController* m_pad = nullptr;
    SDL_Sensor* m_accel = nullptr;
    // Set before the attempt, so a failed screenshot is not tried again on each later frame.
    bool m_screenshot_taken = false;
    // Frames presented in a window; headless runs leave it at 0.
    long long m_frames = 0;
    // Taken at the end of start, which keeps window and clip set-up out of the logged frame rate.
    std::chrono::steady_clock::time_point m_started;
};

PresentationModule::~PresentationModule()
{
    // Logs the average rate, for example 600 frames in 10 s as 60.0 frames a second. Runs with
    // fewer than two presented frames give no useful rate and log nothing.
    if (m_window && m_frames > 1) {
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_started).count();
        logger()->info("presented {} frames in {:.2f} s ({:.1f} frames a second)", m_frames, s,
            s > 0 ? static_cast<double>(m_frames) / s : 0.0);
    }
    // Devices are closed here, before their SDL subsystems are shut down. The members are
    // destroyed only after this body ends.
    if (m_pad)
        SDL_GameControllerClose(m_pad);
    if (m_accel)
        SDL_SensorClose(m_accel);
    if (m_pad || m_accel)
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR);
}

// Fills m_window and m_renderer together or leaves both empty. A missing sound card, controller or
// sensor is not a failure.
void PresentationModule::open_window()
{
    const Options& o = m_app.options();
    render::WindowDesc desc;
    desc.size = { o.width, o.height };
    desc.fullscreen = o.fullscreen;
    desc.vsync = o.vsync;
    desc.high_dpi = o.high_dpi;
    auto w = render::Window::create(desc);
    if (!w) {
        logger()->error("{}; running headless (no window, no drawing, no sound)", w.error().message);
        return;
    }
    render::RendererDesc rdesc;
    rdesc.software = o.software_gl;
    rdesc.scene_scale = o.render_scale > 0 ? o.render_scale : 0.0f; // 0: the renderer's choice
    // On failure the window is still a local, so returning closes it and the run continues without
    // one.
    auto r = render::Renderer::create(rdesc);
    if (!r) {
        logger()->error("{}; running headless (no window, no drawing, no sound)", r.error().message);
        return;
    }
    logger()->info("3D drawn at {:.0f} % of the window's resolution{}", r->scene_scale() * 100,
        r->is_software() && o.render_scale <= 0 ? " (software GL)" : "");
    // Stored only now that both exist. Other code tests m_window alone and then uses m_renderer,
    // so the two must never be set separately.
    m_window.emplace(std::move(*w));
    m_renderer.emplace(std::move(*r));
    if (auto d = audio::AudioDevice::open(m_mixer); d)
        m_device.emplace(std::move(*d));
    else
        logger()->warn("{}; the game goes on without sound", d.error().message);
    // Controllers and tilt are optional: without them the gamepad and the
    // accelerometer read zero.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR) == 0) {
        // Takes the first joystick SDL knows as a game controller and that opens; a failed open
        // leaves m_pad null and the loop goes on. The sensor loop works the same way.
        for (int i = 0; i < SDL_NumJoysticks() && !m_pad; ++i)
            if (SDL_IsGameController(i))
                m_pad = SDL_GameControllerOpen(i);
        for (int i = 0; i < SDL_NumSensors() && !m_accel; ++i)
            if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL)
                m_accel = SDL_SensorOpen(i);
        // With nothing to read, the subsystems are released at once; the destructor releases them
        // only if it still holds a device.
        if (!m_pad && !m_accel)
            SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR);
    }
}

// The order matters: the window decides whether the run is headless, the render system needs the
// renderer, and the audio system needs to know whether a device opened.
void PresentationModule::start()
{
    if (!m_app.options().headless)
        open_window();
    // Covers both ways to have no window: headless was asked for, or open_window failed.
    if (!m_window)
        m_app.fall_back_to_headless();
    if (!m_window && m_app.options().screenshot_after >= 0)
        logger()->error("--screenshot-after needs a window; this run is headless, so no screenshot is taken");

    // A null renderer stands for a run without drawing. The pointer refers to a member, so
    // m_renderer must not be replaced while the system lives.
    m_render = std::make_unique<render::RenderSystem>(m_renderer ? &*m_renderer : nullptr);
    // Headless runs advance the mixer by frame time so clips end when they would.
    m_audio = std::make_unique<audio::AudioSystem>(
        m_mixer, [] { return audio::ClipLibrary::synthesize(); }, !m_device);
    // The size is set here because the first event pump comes later, and finger positions are
    // scaled by screen_size while events are being read.
    if (m_window) {
        m_render->set_drawable_size(m_window->drawable_size());
        m_app.world().input().screen_size = glm::vec2(m_window->drawable_size());
        m_audio->ensure_clips(); // at start-up, not in the middle of play
    }
    auto& world = m_app.world();
    world.add_system(m_anim);
    world.add_system(*m_render);
    world.add_system(*m_audio);
    m_app.set_render_system(m_render.get());
    add_ops();
    m_started = std::chrono::steady_clock::now();
}

// Mouse events come in window units, but the input state holds drawable pixels. In a 1280-wide
// window with a 2560-wide drawable, x = 640 becomes 1280. A zero window size passes the value
// through instead of dividing by it.
glm::vec2 PresentationModule::to_pixels(float x, float y) const
{
    const glm::vec2 win(m_window->window_size());
    const glm::vec2 px(m_window->drawable_size());
    return { win.x > 0 ? x * px.x / win.x : x, win.y > 0 ? y * px.y / win.y : y };
}

void PresentationModule::before_frame(double)
{
    if (m_window)
        pump_events();
}

void PresentationModule::pump_events()
{
    auto& in = m_app.world().input();
    // Opens the new input frame before polling, so that what handle adds belongs to this frame.
    in.begin_frame();
    SDL_Event e;
    while (SDL_PollEvent(&e))
        handle(e);
    // Read after the events, so a resize or an F11 switch handled above reaches the renderer in
    // the same frame.
    const glm::ivec2 drawable = m_window->drawable_size();
    in.screen_size = glm::vec2(drawable);
    const glm::vec2 win(m_window->window_size());
    // Window units per pixel: 1280 / 2560 gives 0.5 on a dense display. A drawable of zero width
    // falls back to 1.
    in.ui_scale = drawable.x > 0 ? win.x / static_cast<float>(drawable.x) : 1.0f;
    m_render->set_drawable_size(drawable);
    // Polled each frame instead of built from events. Triggers count only when positive, so
    // throttle and brake stay within 0..1.
    if (m_pad) {
        in.gamepad.steer = axis(SDL_GameControllerGetAxis(m_pad, SDL_CONTROLLER_AXIS_LEFTX), 0.12f);
        in.gamepad.throttle
            = std::max(0.0f, axis(SDL_GameControllerGetAxis(m_pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT), 0.05f));
        in.gamepad.brake
            = std::max(0.0f, axis(SDL_GameControllerGetAxis(m_pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT), 0.05f));
        in.gamepad.handbrake = SDL_GameControllerGetButton(m_pad, SDL_CONTROLLER_BUTTON_A) != 0;
    }
#ifdef __EMSCRIPTEN__
    // The page keeps the browser's device motion as gravity in screen axes (web/pre.js).
    in.acceleration = engine::Vec3(static_cast<float>(EM_ASM_DOUBLE({ return Module.daTilt[0]; })),
        static_cast<float>(EM_ASM_DOUBLE({ return Module.daTilt[1]; })),
        static_cast<float>(EM_ASM_DOUBLE({ return Module.daTilt[2]; })));
#else
    if (m_accel) {
        // SDL reports the reaction to gravity (+y for a phone standing upright);
        // the game reads the pull of gravity.
        float a[3] = { 0, 0, 0 };
        // A failed read keeps the last value. For a phone standing upright, +9.8 on y becomes
        // about -1: the result is in units of g.
        if (SDL_SensorGetData(m_accel, a, 3) == 0)
            in.acceleration = -engine::Vec3(a[0], a[1], a[2]) / SDL_STANDARD_GRAVITY;
    }
#endif
}

// Translates one SDL event into input state. Several events can arrive in a frame, so it appends
// and accumulates instead of overwriting where earlier ones still matter.
void PresentationModule::handle(const SDL_Event& e)
{
    auto& in = m_app.world().input();
    using PE = engine::PointerEvent;
    switch (e.type) {
    case SDL_QUIT:
        m_app.request_quit();
        break;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            const bool focused = e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
            m_app.world().deliver_focus(focused);
            if (auto* os = m_app.services().operating_system())
                os->focus_changed(focused);
        }
        break;
    case SDL_KEYDOWN: {
        const std::string k = key_name(e.key.keysym.sym);
        // Auto-repeat is dropped, so holding a key counts as one press and holding F11 toggles
        // fullscreen once.
        if (!e.key.repeat) {
            in.keys_down.insert(k);
            in.keys_pressed.insert(k);
            if (k == "f11")
                m_window->set_fullscreen(!m_window->is_fullscreen());
        }
        break;
    }
    case SDL_KEYUP: {
        const std::string k = key_name(e.key.keysym.sym);
        in.keys_down.erase(k);
        // keys_pressed is left alone, so a key tapped between two frames appears as both pressed
        // and released.
        in.keys_released.insert(k);
        break;
    }
    case SDL_TEXTINPUT:
        // Typed text is kept apart from key names because layouts and input methods can turn
        // several keys into one character. Events in the same frame are joined.
        in.text_input += e.text.text;
        break;
    case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID)
            break; // fingers arrive as finger events
        in.mouse_position = to_pixels(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
        // The id -1 marks the mouse; fingers carry SDL's own id.
        in.pointer_events.push_back({ PE::Kind::Move, -1, in.mouse_position });
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT)
            break;
        in.mouse_position = to_pixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
        in.mouse_down = e.type == SDL_MOUSEBUTTONDOWN;
        in.pointer_events.push_back(
            { in.mouse_down ? PE::Kind::Press : PE::Kind::Release, -1, in.mouse_position });
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        const glm::vec2 size = in.screen_size;
        // SDL gives finger positions as fractions of the window, so 0.5 across a 2560-pixel
        // drawable is 1280.
        const glm::vec2 pos(e.tfinger.x * size.x, e.tfinger.y * size.y);
        const glm::vec2 delta(e.tfinger.dx * size.x, e.tfinger.dy * size.y);
        const long long id = static_cast<long long>(e.tfinger.fingerId);
        auto it = std::find_if(
            in.touches.begin(), in.touches.end(), [id](const engine::Touch& t) { return t.id == id; });
        if (e.type == SDL_FINGERDOWN) {
            if (it == in.touches.end())
                it = in.touches.insert(
                    in.touches.end(), engine::Touch { id, pos, glm::vec2(0), engine::TouchPhase::Began });
            in.pointer_events.push_back({ PE::Kind::Press, id, pos });
        } else if (it != in.touches.end()) {
            // Movement is summed over the frame: steps of 5 and 3 pixels leave a delta of 8, with
            // the position at the latest point.
            it->delta += delta;
            it->position = pos;
            if (e.type == SDL_FINGERUP) {
                // The touch stays in the list, marked as ended, so the game can still see the
                // lift.
                it->phase = engine::TouchPhase::Ended;
                in.pointer_events.push_back({ PE::Kind::Release, id, pos });
            } else {
                // A finger that lands and moves within one frame stays Began; otherwise the game
                // would miss the start of the touch.
                if (it->phase != engine::TouchPhase::Began)
                    it->phase = engine::TouchPhase::Moved;
                in.pointer_events.push_back({ PE::Kind::Move, id, pos });
            }
        } else if (e.type == SDL_FINGERUP) {
            // An overlay that swallowed the finger's touch (the advert card)
            // still needs the lift: its button acts on release.
            in.pointer_events.push_back({ PE::Kind::Release, id, pos });
        }
        break;
    }
    case SDL_CONTROLLERDEVICEADDED:
        if (!m_pad && SDL_WasInit(SDL_INIT_GAMECONTROLLER))
            m_pad = SDL_GameControllerOpen(e.cdevice.which);
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        // SDL puts an instance id in "which" on removal but a device index on arrival, so the held
        // controller's instance id has to be looked up for the comparison.
        if (m_pad && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(m_pad)) == e.cdevice.which) {
            SDL_GameControllerClose(m_pad);
            m_pad = nullptr;
            // pump_events writes these values only while a controller is held, so without the
            // reset the last steering and throttle would stick.
            in.gamepad = {};
        }
        break;
    default:
        break;
    }
}

void PresentationModule::after_frame()
{
    if (!m_window)
        return;
    ++m_frames;
    const Options& o = m_app.options();
    // Uses the world's real time and fires on the first frame at or past the mark: with 2.0 and
    // frames at 1.99 and 2.01, the second is captured.
    if (!m_screenshot_taken && o.screenshot_after >= 0
        && m_app.world().time().real_time >= o.screenshot_after) {
        m_screenshot_taken = true;
        // Comes before the swap, while the back buffer still holds the frame just drawn; that is
        // why no redraw is asked for.
        if (auto r = screenshot(o.screenshot_file, false); !r)
            logger()->error("{}; the game goes on", r.error().message);
        else
            logger()->info("screenshot written to {}", o.screenshot_file.string());
    }
    m_window->swap();
}

// Saves the renderer's pixels as a PNG. after_frame passes redraw as false because its picture is
// fresh; the automation request arrives between frames and passes true.
engine::Result<void> PresentationModule::screenshot(const std::filesystem::path& file, bool redraw)
{
    if (!m_window)
        return engine::fail("screenshot needs a window; this run is headless");
    if (redraw) // between frames the back buffer holds nothing: draw the last frame again
        m_renderer->render(m_render->last_frame(), m_render->drawable_size());
    if (auto r = render::write_png(m_renderer->read_pixels(), file); !r)
        return engine::fail(r.error());
    return {};
}

// The handlers capture this module, so it must outlive any request the protocol serves.
void PresentationModule::add_ops()
{
    auto& p = m_app.protocol();
    p.add("screenshot", [this](const Node& req) -> engine::Result<Node> {
        // A missing, non-text or blank file name is answered with an error before anything is
        // drawn.
        const Node* file = req.find("file");
        if (!file || !file->is_string() || file->as_string().empty())
            return engine::fail("screenshot needs \"file\": the PNG to write");
        if (auto r = screenshot(file->as_string(), true); !r)
            return engine::fail(r.error());
        Node n = Node::object();
        n.set("file", file->as_string());
        // The reply gives the size in drawable pixels, which can exceed the window's size on a
        // dense display.
        const glm::ivec2 size = m_render->drawable_size();
        n.set("width", size.x);
        n.set("height", size.y);
        return n;
    });
    p.add("audio", [this](const Node&) -> engine::Result<Node> {
        Node sources = Node::array();
        for (const auto& s : m_audio->playing(m_app.world())) {
            Node e = Node::object();
            e.set("path", s.path);
            e.set("clip", s.clip);
            e.set("volume", s.volume);
            e.set("pitch", s.pitch);
            e.set("loop", s.loop);
            sources.push(std::move(e));
        }
        Node shots = Node::array();
        for (const auto& r : m_mixer.take_one_shots()) {
            Node e = Node::object();
            e.set("clip", r.clip);
            e.set("volume", r.volume);
            shots.push(std::move(e));
        }
        Node n = Node::object();
        n.set("playing", std::move(sources));
        n.set("one_shots", std::move(shots));
        // False means no sound card is open; the lists above are still filled from the audio
        // system and the mixer.
        n.set("device", m_device.has_value());
        return n;
    });
}

} // namespace

// Registers component classes only and touches no window or device, so content can be checked
// without starting the game.
void register_presentation(engine::Registry& r)
{
    render::register_render_components(r);
    audio::register_audio_components(r);
    engine::anim::register_anim_components(r);
}

void install_presentation(App& app)
{
    // start runs once the App has taken the module, through the reference add_module returns.
    auto& m = app.add_module(std::make_unique<PresentationModule>(app));
    m.start();
}

} // namespace app

/*
 * Feeds SDL's window, keyboard, mouse, touch, controller and motion data into the world's input
 * state once per frame. begin_frame resets the per-frame input, drains the event queue through
 * handle, then samples the devices whose state is read rather than queued. end_frame matches SDL's
 * text input to the UI focus. Without a window nothing is polled, and end_frame does the per-frame
 * reset instead, a choice carried between the two calls by m_pumped.
 */
#include "platform/input/sdl_input.h"

#include <SDL.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "platform/render/display.h"
#include "platform/ui/event_system.h"

namespace engine::input {
namespace {

// Lower-cased SDL key names are the keys of the input sets, so F11 is stored as "f11". A key SDL
// has no name for gives an empty string.
std::string key_name(SDL_Keycode key)
{
    std::string name = SDL_GetKeyName(key);
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which
    // bytes of a non-ASCII name can be where char is signed.
    std::transform(name.begin(), name.end(), name.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name;
}

// Scales a raw axis to [-1, 1]; the clamp is for -32768, which would otherwise land just below -1.
// Values outside the dead zone are not rescaled: with 0.12, a raw 3932 reads 0 and 3933 reads
// about 0.12.
float axis(Sint16 v, float dead_zone)
{
    const float x = std::clamp(static_cast<float>(v) / 32767.0f, -1.0f, 1.0f);
    if (std::abs(x) < dead_zone)
        return 0.0f;
    return x;
}

// Converts window units to drawable pixels, which differ on high-density screens: in a window 800
// wide with a drawable of 1600, x = 100 becomes 200. A zero window size passes the coordinate
// through and avoids dividing by zero.
glm::vec2 to_pixels(const render::Window& window, float x, float y)
{
    const glm::vec2 win(window.window_size());
    const glm::vec2 px(window.drawable_size());
    return { win.x > 0 ? x * px.x / win.x : x, win.y > 0 ? y * px.y / win.y : y };
}

} // namespace

bool needs_screen_keyboard()
{
#ifdef __EMSCRIPTEN__
    // A coarse primary pointer, typically a finger, is taken to mean there is no physical
    // keyboard.
    return EM_ASM_INT({ return window.matchMedia && window.matchMedia('(pointer: coarse)').matches ? 1 : 0; })
        != 0;
#else
    return false;
#endif
}

SdlInput::~SdlInput()
{
    // Devices are closed before the subsystem they belong to is shut down.
    if (m_pad)
        SDL_GameControllerClose(m_pad);
    if (m_accel)
        SDL_SensorClose(m_accel);
    if (m_pad || m_accel)
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR);
}

void SdlInput::open_devices()
{
    // Controllers and tilt are optional: without them the gamepad and the
    // accelerometer read zero.
    m_devices_tried = true;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR) != 0)
        return;
    // Stops at the first controller that opens; one that fails to open leaves m_pad null, so the
    // search goes on.
    for (int i = 0; i < SDL_NumJoysticks() && !m_pad; ++i)
        if (SDL_IsGameController(i))
            m_pad = SDL_GameControllerOpen(i);
    for (int i = 0; i < SDL_NumSensors() && !m_accel; ++i)
        if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL)
            m_accel = SDL_SensorOpen(i);
    if (!m_pad && !m_accel)
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR);
}

void SdlInput::begin_frame(World& world, double)
{
    render::Display* display = world.get<render::Display>();
    render::Window* window = display ? display->window() : nullptr;
    m_pumped = window != nullptr;
    if (!window)
        return;
    // Tried once only: open_devices sets the flag before it initialises anything, so a failure
    // isn't repeated every frame.
    if (!m_devices_tried)
        open_devices();
    auto& in = world.input();
    in.begin_frame();
    SDL_Event e;
    // Polling comes before the axis reads below because it also refreshes SDL's controller state,
    // and it may open or close m_pad.
    while (SDL_PollEvent(&e))
        handle(world, *window, e);
    const glm::ivec2 drawable = window->drawable_size();
    in.screen_size = glm::vec2(drawable);
    const glm::vec2 win(window->window_size());
    // Window units per drawable pixel, the inverse of the to_pixels scale: 800 over 1600 gives
    // 0.5.
    in.ui_scale = drawable.x > 0 ? win.x / static_cast<float>(drawable.x) : 1.0f;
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
    in.acceleration = Vec3(static_cast<float>(EM_ASM_DOUBLE({ return Module.daTilt[0]; })),
        static_cast<float>(EM_ASM_DOUBLE({ return Module.daTilt[1]; })),
        static_cast<float>(EM_ASM_DOUBLE({ return Module.daTilt[2]; })));
#else
    if (m_accel) {
        // SDL reports the reaction to gravity (+y for a phone standing upright);
        // the game reads the pull of gravity.
        float a[3] = { 0, 0, 0 };
        // In units of g: an upright phone reporting (0, 9.8, 0) becomes about (0, -1, 0). A failed
        // read keeps the previous value.
        if (SDL_SensorGetData(m_accel, a, 3) == 0)
            in.acceleration = -Vec3(a[0], a[1], a[2]) / SDL_STANDARD_GRAVITY;
    }
#endif
}

void SdlInput::end_frame(World& world)
{
    if (!m_pumped) {
        // With no window, input set by other code stays readable through the whole frame and is
        // reset only here.
        world.input().begin_frame();
        return;
    }
    // Text input is on only while a field has the focus: on a phone that is
    // what raises the on-screen keyboard, and it goes when the edit ends.
    const auto* events = world.get<ui::EventSystem>();
    const bool want = events && events->wants_text_input();
    // SDL is called only when the wish changes, not every frame.
    if (want != m_text_input) {
        m_text_input = want;
        if (want)
            SDL_StartTextInput();
        else
            SDL_StopTextInput();
    }
}

void SdlInput::handle(World& world, render::Window& window, const SDL_Event& e)
{
    auto& in = world.input();
    using PE = PointerEvent;
    switch (e.type) {
    case SDL_QUIT:
        world.request_quit();
        break;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            const bool focused = e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
            world.deliver_focus(focused);
        }
        break;
    case SDL_KEYDOWN: {
        const std::string k = key_name(e.key.keysym.sym);
        // Auto-repeat is dropped, so a held key counts as one press and holding F11 toggles
        // fullscreen once.
        if (!e.key.repeat) {
            in.keys_down.insert(k);
            in.keys_pressed.insert(k);
            if (k == "f11")
                window.set_fullscreen(!window.is_fullscreen());
        }
        break;
    }
    case SDL_KEYUP: {
        const std::string k = key_name(e.key.keysym.sym);
        in.keys_down.erase(k);
        in.keys_released.insert(k);
        break;
    }
    case SDL_TEXTINPUT:
        // Appended, since several text events can arrive in one frame.
        in.text_input += e.text.text;
        break;
    case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID)
            break; // fingers arrive as finger events
        in.mouse_position = to_pixels(window, static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
        // The mouse uses pointer id -1; fingers carry their SDL finger id.
        in.pointer_events.push_back({ PE::Kind::Move, -1, in.mouse_position });
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT)
            break;
        in.mouse_position = to_pixels(window, static_cast<float>(e.button.x), static_cast<float>(e.button.y));
        in.mouse_down = e.type == SDL_MOUSEBUTTONDOWN;
        in.pointer_events.push_back(
            { in.mouse_down ? PE::Kind::Press : PE::Kind::Release, -1, in.mouse_position });
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        const glm::vec2 size = in.screen_size;
        // Finger coordinates arrive normalised to the window, so 0.5 on a screen 1080 pixels wide
        // is 540.
        const glm::vec2 pos(e.tfinger.x * size.x, e.tfinger.y * size.y);
        const glm::vec2 delta(e.tfinger.dx * size.x, e.tfinger.dy * size.y);
        const long long id = static_cast<long long>(e.tfinger.fingerId);
        auto it
            = std::find_if(in.touches.begin(), in.touches.end(), [id](const Touch& t) { return t.id == id; });
        if (e.type == SDL_FINGERDOWN) {
            // A repeated down for a known finger keeps its existing touch entry but still queues a
            // press.
            if (it == in.touches.end())
                it = in.touches.insert(in.touches.end(), Touch { id, pos, glm::vec2(0), TouchPhase::Began });
            in.pointer_events.push_back({ PE::Kind::Press, id, pos });
        } else if (it != in.touches.end()) {
            // Deltas add up because one frame can hold several motion events for a finger, while
            // the position keeps only the latest.
            it->delta += delta;
            it->position = pos;
            if (e.type == SDL_FINGERUP) {
                it->phase = TouchPhase::Ended;
                in.pointer_events.push_back({ PE::Kind::Release, id, pos });
            } else {
                // A finger that lands and moves in the same frame stays Began, so readers of the
                // phase don't miss its start.
                if (it->phase != TouchPhase::Began)
                    it->phase = TouchPhase::Moved;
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
        // Only the first controller is used; another one plugged in while it is open is ignored.
        // Here `which` is a device index, as SDL_GameControllerOpen expects.
        if (!m_pad && SDL_WasInit(SDL_INIT_GAMECONTROLLER))
            m_pad = SDL_GameControllerOpen(e.cdevice.which);
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        // On removal `which` is an instance id instead, so it is compared with the open pad's id;
        // unplugging a different controller changes nothing.
        if (m_pad && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(m_pad)) == e.cdevice.which) {
            SDL_GameControllerClose(m_pad);
            m_pad = nullptr;
            // begin_frame writes these values only while a pad is open, so without this reset the
            // last throttle or steer would stay applied.
            in.gamepad = {};
        }
        break;
    default:
        break;
    }
}

} // namespace engine::input

/*
 * Opens an SDL window with an OpenGL context and passes size, fullscreen and swap calls on to SDL.
 * Creation goes in a fixed order: video subsystem, context attributes, window, context, GL
 * functions, then the swap interval. A failure on the way returns an error, and what was made so
 * far is released as the half-built window goes out of scope; a refused swap interval is merely
 * logged. The later calls use the SDL window directly, so they need a Window that create returned.
 */
#include "platform/render/window.h"

#include <cstdlib>
#include <string>

#include <SDL.h>

#include "platform/core/log.h"
#include "platform/render/gl.h"

namespace engine::render {

void Window::SdlWindowDeleter::operator()(SDL_Window* w) const
{
    SDL_DestroyWindow(w);
}
void Window::GlContextDeleter::operator()(void* context) const
{
    SDL_GL_DeleteContext(context);
}

// Gives up its own hold before taking the other's. Clearing o's flag leaves one quit for each
// successful init, which SDL's count per subsystem depends on.
Window::VideoRef& Window::VideoRef::operator=(VideoRef&& o) noexcept
{
    if (this != &o) {
        if (m_held)
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        m_held = std::exchange(o.m_held, false);
    }
    return *this;
}

Window::VideoRef::~VideoRef()
{
    if (m_held)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

Window::~Window() = default;

Result<Window> Window::create(const WindowDesc& desc)
{
    auto log = log::get("render");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return fail("render: SDL video unavailable ({}); run headless", SDL_GetError());
    Window w;
    // From here each early return gives the video subsystem back through the destructor.
    w.m_video = VideoRef(true);
#ifndef __EMSCRIPTEN__
    // Without a display SDL falls back to a driver that draws nowhere; a
    // window meant to be seen is then pointless (hidden ones, for tests and
    // benchmarks, still work there). A driver chosen by SDL_VIDEODRIVER counts.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    if (!desc.hidden && (driver == "offscreen" || driver == "dummy") && !(chosen && *chosen))
        return fail("no display to open a window on (DISPLAY and WAYLAND_DISPLAY are unset)");
#endif

#ifdef __EMSCRIPTEN__
    // SDL reads these attributes when it makes the window and context, so they come before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
#else
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
#endif
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);

    Uint32 flags = SDL_WINDOW_OPENGL;
    if (desc.high_dpi)
        flags |= SDL_WINDOW_ALLOW_HIGHDPI;
    if (desc.resizable)
        flags |= SDL_WINDOW_RESIZABLE;
    // Desktop fullscreen keeps the display's current mode, so desc.size does not change the
    // resolution.
    if (desc.fullscreen)
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    flags |= desc.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;

    w.m_window.reset(SDL_CreateWindow(
        desc.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, desc.size.x, desc.size.y, flags));
    if (!w.m_window)
        return fail("render: window {}x{} cannot be created ({}); run headless", desc.size.x, desc.size.y,
            SDL_GetError());
    w.m_context.reset(SDL_GL_CreateContext(w.m_window.get()));
    if (!w.m_context)
        return fail("render: OpenGL 3.3 core context unavailable ({}); run headless", SDL_GetError());
    // Needs the context that SDL_GL_CreateContext has just made current, as do the glGetString
    // calls below.
    if (auto loaded = gl::load_functions(); !loaded)
        return fail(loaded.error());

    if (SDL_GL_SetSwapInterval(desc.vsync ? 1 : 0) != 0)
        log->info("vsync {} not supported by the driver ({}); going on without", desc.vsync ? "on" : "off",
            SDL_GetError());
    log->info("window {}x{}, {}; OpenGL {}", desc.size.x, desc.size.y,
        reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
        reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    return w;
}

// In pixels; with high DPI on, this can be larger than window_size, which is in screen units.
glm::ivec2 Window::drawable_size() const
{
    glm::ivec2 s { 0, 0 };
    SDL_GL_GetDrawableSize(m_window.get(), &s.x, &s.y);
    return s;
}

glm::ivec2 Window::window_size() const
{
    glm::ivec2 s { 0, 0 };
    SDL_GetWindowSize(m_window.get(), &s.x, &s.y);
    return s;
}

void Window::set_fullscreen(bool on)
{
    if (SDL_SetWindowFullscreen(m_window.get(), on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
        log::get("render")->warn(
            "fullscreen {} refused ({}); window mode unchanged", on ? "on" : "off", SDL_GetError());
}

bool Window::is_fullscreen() const
{
    // SDL's desktop flag contains the plain fullscreen bit, so a nonzero test covers both modes.
    return (SDL_GetWindowFlags(m_window.get()) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP))
        != 0;
}

void Window::swap()
{
    SDL_GL_SwapWindow(m_window.get());
}

} // namespace engine::render

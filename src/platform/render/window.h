// src/platform/render/window.h
#pragma once

#include <memory>
#include <string>
#include <utility>

#include <glm/vec2.hpp>

#include "platform/json/result.h"

struct SDL_Window;

namespace engine::render {

struct WindowDesc {
    std::string title = "Driving Academy";
    glm::ivec2 size { 1280, 720 }; // window units (points), not pixels
    bool resizable = true;
    bool fullscreen = false; // desktop fullscreen at the display's size
    bool vsync = true;
    bool hidden = false; // for tests and benchmarks: never shown on screen
    // Draw at the display's pixel density (a phone's 3 pixels a point);
    // false: one pixel per window unit, which the display scales up.
    bool high_dpi = true;
};

// The game's window and its OpenGL 3.3 core (WebGL 2 on the web) context.
// Owns both; the context is current on this thread for the window's life.
// Event polling belongs to the input layer: nothing here reads events.
class Window {
public:
    // Fails with a clear message if SDL video or the GL context is
    // unavailable; the caller then runs headless.
    static Result<Window> create(const WindowDesc& desc);

    Window(Window&&) noexcept = default;
    Window& operator=(Window&&) noexcept = default;
    ~Window();

    // Size of the framebuffer in pixels (what the renderer draws into).
    glm::ivec2 drawable_size() const;
    // Size in window units (what pointer coordinates are given in).
    glm::ivec2 window_size() const;

    // Desktop fullscreen on or off; a refusal is logged and the mode stays.
    void set_fullscreen(bool on);
    bool is_fullscreen() const;

    // Presents the frame drawn since the last swap.
    void swap();

    SDL_Window* sdl_window() const { return m_window.get(); }

private:
    struct SdlWindowDeleter {
        void operator()(SDL_Window* w) const;
    };
    struct GlContextDeleter {
        void operator()(void* context) const;
    };

    // One reference on SDL's video subsystem (SDL counts them).
    class VideoRef {
    public:
        VideoRef() = default;
        explicit VideoRef(bool held)
            : m_held(held)
        {
        }
        VideoRef(VideoRef&& o) noexcept
            : m_held(std::exchange(o.m_held, false))
        {
        }
        VideoRef& operator=(VideoRef&& o) noexcept;
        ~VideoRef();

    private:
        bool m_held = false;
    };

    Window() = default;

    // Destroyed bottom-up: the context, then its window, then SDL video.
    VideoRef m_video;
    std::unique_ptr<SDL_Window, SdlWindowDeleter> m_window;
    std::unique_ptr<void, GlContextDeleter> m_context;
};

} // namespace engine::render

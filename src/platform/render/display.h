// src/platform/render/display.h
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>

#include "platform/core/world.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"

namespace engine::automation {
class Protocol;
}

namespace engine::render {

struct DisplayDesc {
    bool headless = false; // no window at all
    WindowDesc window;
    RendererDesc renderer;
    // Write a PNG of the frame once this much real time has passed (< 0: never).
    double screenshot_after = -1;
    std::filesystem::path screenshot_file;
};

// The game's window and its renderer, kept by the world. Opened at
// construction unless headless; if either cannot be made the reason is
// logged and the display stays windowless, so the game runs headless. Last
// in each frame it presents the picture (and takes the one screenshot that
// `screenshot_after` asks for).
class Display final : public System {
public:
    explicit Display(const DisplayDesc& desc);
    ~Display() override;
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    bool has_window() const { return m_window.has_value(); }
    Window* window() { return m_window ? &*m_window : nullptr; }
    Renderer* renderer() { return m_renderer ? &*m_renderer : nullptr; }

    // Writes the frame on screen as a PNG. redraw: draws the last frame
    // again first (between frames the back buffer holds nothing).
    Result<void> screenshot(World& world, const std::filesystem::path& file, bool redraw);

    // Tells the renderer the drawable's size (the input state has it from
    // the platform input, which pumps the window's events).
    void begin_frame(World& world, double real_dt) override;
    void end_frame(World& world) override;

private:
    DisplayDesc m_desc;
    // Destroyed bottom-up: the renderer before its window.
    std::optional<Window> m_window;
    std::optional<Renderer> m_renderer;
    bool m_screenshot_taken = false;
    long long m_frames = 0;
    long long m_draw_calls = 0; // summed over the frames, for the exit line
    long long m_triangles = 0;
    std::chrono::steady_clock::time_point m_started;
};

// The display's automation op: screenshot (docs/automation.md).
void add_automation_ops(automation::Protocol& protocol, World& world);

} // namespace engine::render

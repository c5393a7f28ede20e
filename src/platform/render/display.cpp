/*
 * Owns the window and the renderer, and presents the frames drawn with them. Each frame
 * begin_frame hands the window's size to the RenderSystem, and end_frame adds up statistics, takes
 * the timed screenshot if it is due, and swaps. Without a window these calls do nothing and
 * screenshot returns an error. The automation operation goes through the same screenshot method,
 * but has the last frame drawn again first.
 */
#include "platform/render/display.h"

#include "platform/automation/automation.h"
#include "platform/core/log.h"
#include "platform/render/image.h"
#include "platform/render/render_system.h"

namespace engine::render {
namespace {
auto logger()
{
    return log::get("render");
}
} // namespace

Display::Display(const DisplayDesc& desc)
    : m_desc(desc)
    , m_started(std::chrono::steady_clock::now())
{
    if (!desc.headless) {
        // Both are stored only once both exist, so a set m_window implies a set m_renderer; the
        // other methods rely on this and test m_window alone.
        auto w = Window::create(desc.window);
        if (!w) {
            logger()->error("{}; running headless (no window, no drawing, no sound)", w.error().message);
        } else if (auto r = Renderer::create(desc.renderer); !r) {
            logger()->error("{}; running headless (no window, no drawing, no sound)", r.error().message);
        } else {
            // The renderer logs its resolution and smoothing at the first frame.
            m_window.emplace(std::move(*w));
            m_renderer.emplace(std::move(*r));
        }
    }
    // Tests m_window rather than desc.headless, to cover a window or renderer that could not be
    // created.
    if (!m_window && desc.screenshot_after >= 0)
        logger()->error("--screenshot-after needs a window; this run is headless, so no screenshot is taken");
}

Display::~Display()
{
    if (m_window && m_frames > 1) {
        // Time runs from construction, so anything done before the first frame lowers the reported
        // rate.
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_started).count();
        const auto per_frame
            = [this](long long sum) { return static_cast<double>(sum) / static_cast<double>(m_frames); };
        logger()->info(
            "presented {} frames in {:.2f} s ({:.1f} frames a second; {:.0f} draw calls and {:.0f} "
            "triangles a frame)",
            m_frames, s, s > 0 ? static_cast<double>(m_frames) / s : 0.0, per_frame(m_draw_calls),
            per_frame(m_triangles));
    }
}

void Display::begin_frame(World& world, double)
{
    if (!m_window)
        return;
    if (RenderSystem* rs = world.get<RenderSystem>())
        rs->set_drawable_size(m_window->drawable_size());
}

void Display::end_frame(World& world)
{
    if (!m_window)
        return;
    ++m_frames;
    const Renderer::Stats stats = m_renderer->last_stats();
    m_draw_calls += stats.draw_calls;
    m_triangles += stats.triangles;
    if (!m_screenshot_taken && m_desc.screenshot_after >= 0
        && world.time().real_time >= m_desc.screenshot_after) {
        // Set before the attempt, so a failed screenshot is not tried again every frame.
        m_screenshot_taken = true;
        // No redraw is needed, but this must stay ahead of the swap, after which the back buffer's
        // contents are undefined.
        if (auto r = screenshot(world, m_desc.screenshot_file, false); !r)
            logger()->error("{}; the game goes on", r.error().message);
        else
            logger()->info("screenshot written to {}", m_desc.screenshot_file.string());
    }
    m_window->swap();
}

Result<void> Display::screenshot(World& world, const std::filesystem::path& file, bool redraw)
{
    if (!m_window)
        return fail("screenshot needs a window; this run is headless");
    // Between frames the back buffer has already been swapped away, so the last frame is drawn
    // again before its pixels are read.
    if (redraw)
        if (const RenderSystem* rs = world.get<RenderSystem>())
            m_renderer->render(rs->last_frame(), rs->drawable_size());
    if (auto r = write_png(m_renderer->read_pixels(), file); !r)
        return fail(r.error());
    return {};
}

void add_automation_ops(automation::Protocol& protocol, World& world)
{
    using content::Node;
    // The handler keeps a reference to world, so world must outlive its use; Display is looked up
    // on each request.
    protocol.add("screenshot", [&world](const Node& req) -> Result<Node> {
        auto file = automation::required_text(req, "file");
        if (!file)
            return fail(file.error());
        if (file->empty())
            return fail("\"file\": expected the path of the PNG to write, got an empty text");
        Display* display = world.get<Display>();
        if (!display)
            return fail("screenshot needs a window; this run is headless");
        if (auto r = display->screenshot(world, *file, true); !r)
            return fail(r.error());
        Node n = Node::object();
        n.set("file", *file);
        const RenderSystem* rs = world.get<RenderSystem>();
        // Without a RenderSystem the reply gives 0 by 0.
        const glm::ivec2 size = rs ? rs->drawable_size() : glm::ivec2(0);
        n.set("width", size.x);
        n.set("height", size.y);
        return n;
    });
}

} // namespace engine::render

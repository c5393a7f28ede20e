/*
 * Holds one message with the real seconds it has left and paints it as a rounded bar that fades
 * away. begin_frame runs the clock first and then collects new messages, so a message picked up in
 * this frame keeps its full time. A later message replaces the current one, and draw only reads.
 */
#include "platform/ui/notice.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/render/frame.h"
#include "platform/services/services.h"
#include "platform/store/progress_store.h"
#include "platform/ui/theme.h"

namespace engine::ui {

void Notice::show(std::string text, double seconds)
{
    log::get("ui")->warn("notice: {}", text);
    m_text = std::move(text);
    m_left = seconds;
}

void Notice::begin_frame(World& world, double real_dt)
{
    m_left = std::max(0.0, m_left - std::max(0.0, real_dt));
    if (auto* store = world.get<store::ProgressStore>())
        if (auto line = store->take_not_durable_notice())
            show(std::move(*line));
    // Where a share went ("Copied to the clipboard"), once per share.
    if (auto* os = services::operating_system(world); os && !os->toast().empty()) {
        show(os->toast(), 3.0);
        os->clear_toast();
    }
}

void Notice::draw(render::Frame& f, glm::ivec2 drawable) const
{
    if (m_left <= 0)
        return;
    // A 1920 x 1080 drawable gives h = 81 and w = min(1728, 1458) = 1458. The box starts 1.6 h
    // above the bottom edge, which leaves 0.6 h free below it.
    const glm::vec2 s(drawable);
    const float h = std::max(40.0f, s.y * 0.075f);
    const float w = std::min(s.x * 0.9f, h * 18.0f);
    const glm::vec4 box((s.x - w) / 2, s.y - h * 1.6f, w, h);
    // Fades out over its last half second.
    const float a = static_cast<float>(std::min(1.0, m_left / 0.5));
    f.ui.emplace_back(render::UiRect { box, theme::rgb(0x14213d, 0.92f * a), h * 0.5f });
    render::UiText t;
    t.text = m_text;
    t.rect = box;
    t.size_px = h * 0.42f;
    t.color = theme::rgb(0xffd166, a);
    t.h_align = render::Align::Centre;
    t.v_align = render::Align::Centre;
    f.ui.emplace_back(std::move(t));
}

} // namespace engine::ui

#include "platform/ui/advert_overlay.h"

#include <cmath>

#include <fmt/format.h>

#include "platform/render/frame.h"
#include "platform/services/services.h"

namespace engine::ui {
namespace {

namespace sv = services;
namespace rd = render;

struct Layout {
    glm::vec4 card, button;
};

Layout layout_for(glm::ivec2 screen)
{
    const glm::vec2 s(screen);
    const float w = std::min(s.x * 0.8f, s.y * 1.4f), h = std::min(s.y * 0.7f, w * 0.7f);
    const glm::vec4 card((s.x - w) / 2, (s.y - h) / 2, w, h);
    const float bw = std::max(120.0f, w * 0.22f), bh = std::max(44.0f, h * 0.13f);
    return { card, glm::vec4(card.x + w - bw - h * 0.06f, card.y + h - bh - h * 0.06f, bw, bh) };
}

bool inside(glm::vec4 r, glm::vec2 p)
{
    return p.x >= r.x && p.y >= r.y && p.x < r.x + r.z && p.y < r.y + r.w;
}

rd::UiText text(std::string t, glm::vec4 rect, float size, glm::vec4 colour, rd::Align h = rd::Align::Centre)
{
    rd::UiText x;
    x.text = std::move(t);
    x.rect = rect;
    x.size_px = size;
    x.color = colour;
    x.h_align = h;
    x.v_align = rd::Align::Centre;
    return x;
}

void press(sv::Adverts& ads, const sv::AdOnShow& cur)
{
    if (cur.kind == sv::AdKind::rewarded && cur.seconds_left > 0)
        ads.finish(false); // skipped: no reward
    else
        ads.close(); // a rewarded advert closed after its countdown counts as watched
}

} // namespace

// After the window pumped input, before the world's input phase.
void AdvertOverlay::begin_frame(World& world, double)
{
    sv::Adverts* ads = sv::adverts(world);
    auto cur = ads ? ads->current() : std::nullopt;
    auto& input = world.input();
    if (!cur)
        return;
    const Layout l = layout_for(glm::ivec2(input.screen_size));
    for (const auto& e : input.pointer_events)
        if (e.kind == PointerEvent::Kind::Release && inside(l.button, e.position))
            press(*ads, *cur);
    if (input.key_pressed("escape"))
        press(*ads, *cur);
    input.pointer_events.clear(); // the card is on top of everything
    input.touches.clear();
}

void AdvertOverlay::draw(const World& world, rd::Frame& f, glm::ivec2 drawable)
{
    sv::Adverts* ads = sv::adverts(world);
    if (!ads)
        return;
    const glm::vec2 s(drawable);
    if (ads->banner_shown()) {
        const float h = std::max(36.0f, s.y * 0.07f);
        f.ui.emplace_back(rd::UiRect { { 0, 0, s.x, h }, { 0.96f, 0.93f, 0.75f, 1 } });
        f.ui.emplace_back(text("Advertisement: a placeholder banner made by Driving Academy",
            { 0, 0, s.x, h }, h * 0.45f, { 0.3f, 0.25f, 0.1f, 1 }));
    }
    auto cur = ads->current();
    if (!cur)
        return;
    const Layout l = layout_for(drawable);
    f.ui.emplace_back(rd::UiRect { { 0, 0, s.x, s.y }, { 0, 0, 0, 0.8f } });
    f.ui.emplace_back(rd::UiRect { l.card, { 0.98f, 0.98f, 0.96f, 1 }, l.card.w * 0.05f });
    const glm::vec4 head(l.card.x, l.card.y, l.card.z, l.card.w * 0.2f);
    f.ui.emplace_back(rd::UiRect { head, { 0.95f, 0.72f, 0.15f, 1 }, l.card.w * 0.05f });
    f.ui.emplace_back(text("ADVERTISEMENT", head, head.w * 0.42f, { 0.2f, 0.12f, 0, 1 }));
    const char* what = cur->kind == sv::AdKind::rewarded ? "A rewarded advert"
        : cur->kind == sv::AdKind::app_open              ? "An app-open advert"
                                                         : "An advert between levels";
    const glm::vec4 body(l.card.x, head.y + head.w, l.card.z, l.card.w * 0.45f);
    f.ui.emplace_back(text(
        fmt::format("{}\nThis is a placeholder made by Driving Academy.\nNo real advert is shown.", what),
        body, l.card.w * 0.065f, { 0.15f, 0.15f, 0.18f, 1 }));
    // The countdown and the button.
    std::string note, label;
    if (cur->kind == sv::AdKind::rewarded) {
        note = cur->seconds_left > 0
            ? fmt::format("Reward in {} s", static_cast<int>(std::ceil(cur->seconds_left)))
            : "Reward earned!";
        label = cur->seconds_left > 0 ? "Skip" : "Close";
    } else {
        note = cur->can_close
            ? ""
            : fmt::format("You can close this in {} s", static_cast<int>(std::ceil(cur->seconds_left)));
        label = cur->can_close ? "Close  X" : "";
    }
    if (!note.empty())
        f.ui.emplace_back(text(note, { l.card.x + l.card.w * 0.06f, l.button.y, l.card.z * 0.6f, l.button.w },
            l.button.w * 0.45f, { 0.35f, 0.35f, 0.4f, 1 }, rd::Align::Start));
    if (!label.empty()) {
        f.ui.emplace_back(rd::UiRect { l.button, { 0.2f, 0.45f, 0.9f, 1 }, l.button.w * 0.3f });
        f.ui.emplace_back(text(label, l.button, l.button.w * 0.5f, { 1, 1, 1, 1 }));
    }
}

// An automation tap at a point while a card is up: it lands on the card.
std::optional<Result<content::Node>> AdvertOverlay::tap(World& world, glm::vec2 p)
{
    sv::Adverts* ads = sv::adverts(world);
    auto cur = ads ? ads->current() : std::nullopt;
    if (!cur)
        return std::nullopt;
    const Layout l = layout_for(glm::ivec2(world.input().screen_size));
    content::Node n = content::Node::object();
    n.set("hit", "advert overlay");
    const bool on_button = inside(l.button, p) && (cur->kind == sv::AdKind::rewarded || cur->can_close);
    if (on_button)
        press(*ads, *cur);
    n.set("clicked", on_button);
    return Result<content::Node>(std::move(n));
}

glm::vec4 AdvertOverlay::button_rect(glm::ivec2 screen)
{
    return layout_for(screen).button;
}

} // namespace engine::ui

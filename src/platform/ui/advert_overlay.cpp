/*
 * Puts the advertising service's current advert on screen as a card over the game, and its banner
 * as a strip along the top. Input and drawing meet in layout_for: begin_frame and tap test the
 * button against the rectangle that draw paints, so hits match the picture as long as both get the
 * same screen size. Both input paths end in press, which tells the service to finish or close the
 * advert. No advert state is kept here: the service is asked again on each call.
 */
#include "platform/ui/advert_overlay.h"

#include <cmath>

#include <fmt/format.h>

#include "platform/render/frame.h"
#include "platform/render/ui_icons.h"
#include "platform/services/services.h"
#include "platform/ui/theme.h"

namespace engine::ui {
namespace {

namespace sv = services;
namespace rd = render;

struct Layout {
    glm::vec4 card, button;
};

Layout layout_for(glm::ivec2 screen)
{
    // The card is limited by both sides of the screen, so it fits wide and tall windows. On
    // 1280x720, w = min(1024, 1008) = 1008 and h = min(504, 705.6) = 504, which puts the card at
    // (136, 108).
    const glm::vec2 s(screen);
    const float w = std::min(s.x * 0.8f, s.y * 1.4f), h = std::min(s.y * 0.7f, w * 0.7f);
    const glm::vec4 card((s.x - w) / 2, (s.y - h) / 2, w, h);
    // The minimum sizes take over on small cards: 120 px once w is below about 545, and 44 px once
    // h is below about 338.
    const float bw = std::max(120.0f, w * 0.22f), bh = std::max(44.0f, h * 0.13f);
    return { card, glm::vec4(card.x + w - bw - h * 0.06f, card.y + h - bh - h * 0.06f, bw, bh) };
}

bool inside(glm::vec4 r, glm::vec2 p)
{
    // z and w are width and height, not a far corner. The left and top edges count as inside, the
    // right and bottom edges do not.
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
    // No service and no advert end the same way: the input stays untouched and goes on to the
    // game.
    if (!cur)
        return;
    const Layout l = layout_for(glm::ivec2(input.screen_size));
    // Acts on the release, not the press. Closing on the press would leave its later release to
    // reach the game with no card up to take it.
    for (const auto& e : input.pointer_events)
        if (e.kind == PointerEvent::Kind::Release && inside(l.button, e.position))
            press(*ads, *cur);
    if (input.key_pressed("escape"))
        press(*ads, *cur);
    // This also runs in the frame whose release closed the card, so EventSystem::input, which
    // reads the same list later, does not click what lay underneath.
    input.pointer_events.clear(); // the card is on top of everything
    input.touches.clear();
}

namespace {

// The house advert of each kind: one of the game's own modes.
struct Pitch {
    // A name for icon() to look up, not a path. All three members point at string literals, so a
    // Pitch can be copied freely.
    const char* icon;
    const char* headline;
    const char* line;
};

Pitch pitch_for(sv::AdKind kind)
{
    switch (kind) {
    case sv::AdKind::rewarded:
        return { "snowflake", "Snow levels are here!", "Brave the icy streets of the winter city." };
    case sv::AdKind::app_open:
        return { "bus", "Become a master driver", "Passengers, parking and traffic await you." };
    // Any kind without a case of its own gets the race pitch, so a new AdKind still has something
    // to show.
    default:
        return { "flag", "Race mode: beat the clock", "New tracks, ramps and rivals to pass." };
    }
}

rd::UiRect icon(const char* name, glm::vec4 rect, glm::vec4 colour)
{
    rd::UiRect r { rect, colour };
    // An unknown name becomes index -1 and is not reported here.
    r.icon = rd::icon_index(name).value_or(-1);
    return r;
}

// The "Ad" mark every advert carries.
void ad_mark(rd::Frame& f, glm::vec2 at, float h)
{
    const glm::vec4 box(at.x, at.y, h * 1.7f, h);
    f.ui.emplace_back(rd::UiRect { box, theme::kYellow, h * 0.3f });
    f.ui.emplace_back(text("Ad", box, h * 0.62f, theme::kNavy));
}

} // namespace

void AdvertOverlay::draw(const World& world, rd::Frame& f, glm::ivec2 drawable)
{
    // Elements are appended from back to front: dimming, card, art, text, button. Moving one
    // changes what covers what.
    sv::Adverts* ads = sv::adverts(world);
    if (!ads)
        return;
    const glm::vec2 s(drawable);
    // Independent of the card: both can be up in one frame, and the banner goes first so that the
    // card's dimming covers it too.
    if (ads->banner_shown()) {
        const float h = std::max(36.0f, s.y * 0.07f);
        f.ui.emplace_back(rd::UiRect { { 0, 0, s.x, h }, theme::kNavy });
        ad_mark(f, { h * 0.25f, h * 0.2f }, h * 0.6f);
        f.ui.emplace_back(icon("flag", { h * 1.45f, h * 0.15f, h * 0.7f, h * 0.7f }, theme::kOrange));
        f.ui.emplace_back(text("DRIVING ACADEMY  Race mode is here: play it free!",
            { h * 2.4f, 0, s.x - h * 2.6f, h }, h * 0.45f, theme::kWhite, rd::Align::Start));
    }
    auto cur = ads->current();
    if (!cur)
        return;
    const Layout l = layout_for(drawable);
    const glm::vec4 c = l.card;
    // In these rects w is the height and z the width, so h is the card's height.
    const float h = c.w, pad = h * 0.07f;
    const Pitch p = pitch_for(cur->kind);
    f.ui.emplace_back(rd::UiRect { { 0, 0, s.x, s.y }, { 0, 0, 0, 0.8f } });
    f.ui.emplace_back(rd::UiRect { c, theme::kNavy, h * 0.08f });
    // The art: the mode's icon on an orange tile, a road and a star rating.
    const float tile = std::min(h * 0.6f, c.z * 0.4f);
    // The tile is 0.6 of the card's height but at most 0.4 of its width, which keeps room for the
    // text column on tall screens, where the card is 0.7 as high as it is wide.
    const glm::vec4 hero(c.x + pad, c.y + pad, tile, tile);
    f.ui.emplace_back(rd::UiRect { hero, theme::kOrange, tile * 0.2f });
    f.ui.emplace_back(icon(
        p.icon, { hero.x + tile * 0.16f, hero.y + tile * 0.12f, tile * 0.68f, tile * 0.68f }, theme::kNavy));
    f.ui.emplace_back(rd::UiRect { { hero.x, hero.y + tile * 0.84f, tile, tile * 0.04f }, theme::kNavy });
    ad_mark(f, { c.x + pad * 0.4f, c.y + pad * 0.4f }, h * 0.075f);
    // The pitch, sized to its column.
    const float x0 = hero.x + tile + pad, col = c.x + c.z - pad - x0;
    // Each size is the smaller of a share of the card's height and a share of the column's width,
    // so long lines do not outgrow a narrow column. On 1280x720 col is about 600: the column holds
    // the headline to 42 px, while the height holds the line below it to 25.2 px.
    const float name_px = std::min(h * 0.07f, col * 0.075f);
    const float head_px = std::min(h * 0.085f, col * 0.07f);
    const float line_px = std::min(h * 0.05f, col * 0.045f);
    f.ui.emplace_back(text("DRIVING ACADEMY", { x0, c.y + pad, col, name_px * 1.3f }, name_px, theme::kOrange,
        rd::Align::Start));
    // Each row's y builds on the row above, so changing one text size moves everything below it.
    const float head_y = c.y + pad + name_px * 1.6f;
    f.ui.emplace_back(
        text(p.headline, { x0, head_y, col, head_px * 1.3f }, head_px, theme::kWhite, rd::Align::Start));
    const float line_y = head_y + head_px * 1.5f;
    f.ui.emplace_back(
        text(p.line, { x0, line_y, col, line_px * 1.3f }, line_px, theme::kMist, rd::Align::Start));
    const float star = line_px * 1.3f, star_y = line_y + line_px * 2.0f;
    // Five stars at a step of 1.1 end at 5.4 star widths, which is why the text after them starts
    // at 6.
    for (int i = 0; i < 5; ++i)
        f.ui.emplace_back(
            icon("star", { x0 + static_cast<float>(i) * star * 1.1f, star_y, star, star }, theme::kYellow));
    f.ui.emplace_back(text("Play it free today!", { x0 + star * 6.0f, star_y, col - star * 6.0f, star },
        line_px, theme::kYellow, rd::Align::Start));
    // The game's modes, as chips.
    const float chip_h = line_px * 2.0f, chip_w = std::min(col / 3.0f - pad * 0.2f, chip_h * 4.2f);
    // A chip is at most a third of the column less one gap, so three chips and the two gaps
    // between them stay within col.
    const char* modes[][2] = { { "bus", "Academy" }, { "flag", "Race" }, { "snowflake", "Snow" } };
    for (int i = 0; i < 3; ++i) {
        const glm::vec4 chip(
            x0 + static_cast<float>(i) * (chip_w + pad * 0.2f), star_y + star * 2.0f, chip_w, chip_h);
        f.ui.emplace_back(rd::UiRect { chip, theme::rgb(0x24345a), chip_h * 0.5f });
        f.ui.emplace_back(icon(modes[i][0],
            { chip.x + chip_h * 0.2f, chip.y + chip_h * 0.15f, chip_h * 0.7f, chip_h * 0.7f },
            theme::kOrange));
        f.ui.emplace_back(text(modes[i][1], { chip.x + chip_h, chip.y, chip_w - chip_h * 1.1f, chip_h },
            line_px * 0.9f, theme::kWhite));
    }
    // The countdown and the button.
    std::string note, label;
    // A rewarded advert goes by seconds_left and has a button throughout; the other kinds go by
    // can_close and get none until it is set. Rounding up shows 4.2 s as 5 and 0.1 s as 1, so the
    // note never reads 0 while time is left.
    if (cur->kind == sv::AdKind::rewarded) {
        note = cur->seconds_left > 0
            ? fmt::format("Reward in {} s", static_cast<int>(std::ceil(cur->seconds_left)))
            : "Reward earned!";
        label = cur->seconds_left > 0 ? "Skip" : "Close";
    } else {
        note = cur->can_close
            ? ""
            : fmt::format("You can close this in {} s", static_cast<int>(std::ceil(cur->seconds_left)));
        label = cur->can_close ? "Close" : "";
    }
    // The note's box ends one pad before the button, so the two do not meet.
    if (!note.empty())
        f.ui.emplace_back(text(note, { c.x + pad, l.button.y, l.button.x - c.x - pad * 2, l.button.w },
            std::min(l.button.w * 0.4f, col * 0.05f), theme::kMist, rd::Align::Start));
    if (!label.empty()) {
        f.ui.emplace_back(rd::UiRect { l.button, theme::kTeal, l.button.w * 0.5f });
        const float i = l.button.w * 0.5f;
        // The same condition as in press: the "next" icon shows exactly while a press would skip
        // the reward.
        f.ui.emplace_back(icon(cur->kind == sv::AdKind::rewarded && cur->seconds_left > 0 ? "next" : "close",
            { l.button.x + l.button.w * 0.35f, l.button.y + (l.button.w - i) * 0.5f, i, i }, theme::kWhite));
        f.ui.emplace_back(text(label,
            { l.button.x + l.button.w * 0.5f, l.button.y, l.button.z - l.button.w * 0.7f, l.button.w },
            l.button.w * 0.45f, theme::kWhite));
    }
}

// An automation tap at a point while a card is up: it lands on the card.
std::optional<Result<content::Node>> AdvertOverlay::tap(World& world, glm::vec2 p)
{
    sv::Adverts* ads = sv::adverts(world);
    auto cur = ads ? ads->current() : std::nullopt;
    // An empty result means no card is up, and the caller then sends the point to the game's UI.
    if (!cur)
        return std::nullopt;
    const Layout l = layout_for(glm::ivec2(world.input().screen_size));
    content::Node n = content::Node::object();
    n.set("hit", "advert overlay");
    // The same rule by which draw shows a button. A point elsewhere still reports a hit on the
    // card, but with clicked false; the click op passes (-1, -1) to get just that.
    const bool on_button = inside(l.button, p) && (cur->kind == sv::AdKind::rewarded || cur->can_close);
    if (on_button)
        press(*ads, *cur);
    n.set("clicked", on_button);
    return Result<content::Node>(std::move(n));
}

// Depends on the size alone, so it gives a rectangle even while draw shows no button.
glm::vec4 AdvertOverlay::button_rect(glm::ivec2 screen)
{
    return layout_for(screen).button;
}

} // namespace engine::ui

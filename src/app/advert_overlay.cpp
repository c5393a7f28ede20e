// The advertising stand-in on screen: a full-screen card, plainly a
// placeholder made by the game, with a close button once it may close; a
// rewarded advert counts down and offers a skip button; the banner is a strip
// along the top. While a card is up it takes every pointer event, so the game
// underneath gets none.
#include <cmath>

#include <fmt/format.h>

#include "app/app.h"
#include "app/modules.h"
#include "platform/render/render_system.h"

namespace app {
namespace {

namespace sv = engine::services;
namespace rd = engine::render;

// Shows the advert service's current card and banner, and turns pointer releases, Escape and
// automation taps into a close or a skip. The module keeps no advert state: input, drawing and
// taps each ask the service afresh and compute the same layout from a screen size, so a hit
// matches the picture only while the input's screen size equals the drawable size. The install
// function adds the module, wraps the protocol handlers registered so far and adds the drawing
// pass.
struct Layout {
    glm::vec4 card, button;
};

// Rectangles are x, y, width, height, so .z is a width and .w a height throughout. At 1280x720 the
// card is 1008x504 at (136, 108), as 1.4 times the height limits the width to less than 80% of the
// screen.
Layout layout_for(glm::ivec2 screen)
{
    const glm::vec2 s(screen);
    const float w = std::min(s.x * 0.8f, s.y * 1.4f), h = std::min(s.y * 0.7f, w * 0.7f);
    const glm::vec4 card((s.x - w) / 2, (s.y - h) / 2, w, h);
    // The minimum of 120x44 keeps the button usable on small cards. At 1280x720 it is 221.76x65.52
    // at (892, 516.24), inset from the corner by 6% of the card's height.
    const float bw = std::max(120.0f, w * 0.22f), bh = std::max(44.0f, h * 0.13f);
    return { card, glm::vec4(card.x + w - bw - h * 0.06f, card.y + h - bh - h * 0.06f, bw, bh) };
}

// The right and bottom edges are outside, so a rectangle of zero size contains no point.
bool inside(glm::vec4 r, glm::vec2 p)
{
    return p.x >= r.x && p.y >= r.y && p.x < r.x + r.z && p.y < r.y + r.w;
}

class AdvertOverlay final : public Module {
public:
    explicit AdvertOverlay(App& app)
        : m_app(app)
    {
    }

    // After the window pumped input, before the world's input phase.
    void before_frame(double) override
    {
        sv::Adverts* ads = m_app.services().adverts();
        auto cur = ads ? ads->current() : std::nullopt;
        auto& input = m_app.world().input();
        if (!cur)
            return;
        const Layout l = layout_for(glm::ivec2(input.screen_size));
        // The button acts on release, and the events must be read here before they are cleared
        // below.
        for (const auto& e : input.pointer_events)
            if (e.kind == engine::PointerEvent::Kind::Release && inside(l.button, e.position))
                press(*ads, *cur);
        if (input.key_pressed("escape"))
            press(*ads, *cur);
        // Cleared even when the press above closed the card, so the release that closed it does
        // not also reach the UI beneath.
        input.pointer_events.clear(); // the card is on top of everything
        input.touches.clear();
    }

    void draw(rd::Frame& f, glm::ivec2 drawable) const
    {
        sv::Adverts* ads = m_app.services().adverts();
        if (!ads)
            return;
        const glm::vec2 s(drawable);
        // The banner does not depend on a card. It goes into the list first, so that the dimming
        // layer and card come after it.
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
        // The body ends at 65% of the card's height, above the button: at 1280x720 it ends at y
        // 435.6 and the button starts at 516.24.
        const glm::vec4 body(l.card.x, head.y + head.w, l.card.z, l.card.w * 0.45f);
        f.ui.emplace_back(text(
            fmt::format("{}\nThis is a placeholder made by Driving Academy.\nNo real advert is shown.", what),
            body, l.card.w * 0.065f, { 0.15f, 0.15f, 0.18f, 1 }));
        // The countdown and the button.
        std::string note, label;
        if (cur->kind == sv::AdKind::rewarded) {
            // Rounding up means 4.2 s left reads 5, and the count never shows 0 while time
            // remains.
            note = cur->seconds_left > 0
                ? fmt::format("Reward in {} s", static_cast<int>(std::ceil(cur->seconds_left)))
                : "Reward earned!";
            // Uses the same test as press(), so the label says what the button will do.
            label = cur->seconds_left > 0 ? "Skip" : "Close";
        } else {
            note = cur->can_close
                ? ""
                : fmt::format("You can close this in {} s", static_cast<int>(std::ceil(cur->seconds_left)));
            // An empty label leaves the button undrawn until the card may close; tap() applies the
            // same condition.
            label = cur->can_close ? "Close  X" : "";
        }
        if (!note.empty())
            f.ui.emplace_back(
                text(note, { l.card.x + l.card.w * 0.06f, l.button.y, l.card.z * 0.6f, l.button.w },
                    l.button.w * 0.45f, { 0.35f, 0.35f, 0.4f, 1 }, rd::Align::Start));
        if (!label.empty()) {
            f.ui.emplace_back(rd::UiRect { l.button, { 0.2f, 0.45f, 0.9f, 1 }, l.button.w * 0.3f });
            f.ui.emplace_back(text(label, l.button, l.button.w * 0.5f, { 1, 1, 1, 1 }));
        }
    }

    // An automation tap at a point while a card is up: it lands on the card.
    std::optional<engine::Result<engine::content::Node>> tap(glm::vec2 p) const
    {
        sv::Adverts* ads = m_app.services().adverts();
        auto cur = ads ? ads->current() : std::nullopt;
        if (!cur)
            return std::nullopt;
        const Layout l = layout_for(glm::ivec2(m_app.world().input().screen_size));
        engine::content::Node n = engine::content::Node::object();
        n.set("hit", "advert overlay");
        const bool on_button = inside(l.button, p) && (cur->kind == sv::AdKind::rewarded || cur->can_close);
        if (on_button)
            press(*ads, *cur);
        n.set("clicked", on_button);
        return engine::Result<engine::content::Node>(std::move(n));
    }

private:
    static rd::UiText text(
        std::string t, glm::vec4 rect, float size, glm::vec4 colour, rd::Align h = rd::Align::Centre)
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

    // Exactly 0 seconds left counts as a finished countdown. Other kinds go to close() whatever
    // time is left.
    static void press(sv::Adverts& ads, const sv::AdOnShow& cur)
    {
        if (cur.kind == sv::AdKind::rewarded && cur.seconds_left > 0)
            ads.finish(false); // skipped: no reward
        else
            ads.close(); // a rewarded advert closed after its countdown counts as watched
    }

    App& m_app;
};

} // namespace

// Call this after the tap, click and ads handlers are registered, since it captures them as they
// are now. The lambdas hold references to the overlay and the app, so both must outlive them.
void install_advert_overlay(App& app)
{
    auto& overlay = app.add_module(std::make_unique<AdvertOverlay>(app));
    // While a card is up, automation taps and clicks land on it, as a finger would.
    auto& protocol = app.protocol();
    for (const char* op : { "tap", "click" }) {
        // Fetched before add() registers the wrapper under the same name, so the wrapper calls the
        // earlier handler and not itself.
        auto inner = protocol.handler(op);
        const bool is_tap = std::string_view(op) == "tap";
        protocol.add(op,
            [&overlay, inner, is_tap](
                const engine::content::Node& req) -> engine::Result<engine::content::Node> {
                // A click, or a tap without numeric x and y, keeps (-1, -1), which misses the
                // button at ordinary screen sizes: the card absorbs it and nothing is pressed.
                glm::vec2 p(-1);
                if (is_tap) {
                    const auto* x = req.find("x");
                    const auto* y = req.find("y");
                    if (x && y && x->is_number() && y->is_number())
                        p = { static_cast<float>(x->as_number()), static_cast<float>(y->as_number()) };
                }
                if (auto r = overlay.tap(p))
                    return std::move(*r);
                return inner ? inner(req) : engine::fail("not available");
            });
    }
    // The card's button on screen (drawable pixels), for tests that tap it.
    if (auto inner = protocol.handler("ads")) {
        protocol.add(
            "ads", [&app, inner](const engine::content::Node& req) -> engine::Result<engine::content::Node> {
                auto answer = inner(req);
                if (!answer)
                    return answer;
                if (const engine::content::Node* on_show = answer->find("on_show")) {
                    // Edited as a copy because on_show points into the answer, whose entry is
                    // replaced below.
                    engine::content::Node shown = *on_show;
                    // Same size as tap() uses, so a tap at the reported centre hits the button:
                    // about (1002.9, 549) at 1280x720. The rectangle is reported even while the
                    // card cannot close yet.
                    const Layout l = layout_for(glm::ivec2(app.world().input().screen_size));
                    engine::content::Node r = engine::content::Node::object();
                    r.set("x", l.button.x);
                    r.set("y", l.button.y);
                    r.set("w", l.button.z);
                    r.set("h", l.button.w);
                    shown.set("button", std::move(r));
                    answer->set("on_show", std::move(shown));
                }
                return answer;
            });
    }
    // Without a render system nothing is drawn, but input and the protocol wrappers still work.
    if (auto* rs = app.render_system())
        rs->add_ui_pass([&overlay](rd::Frame& f, glm::ivec2 drawable) { overlay.draw(f, drawable); });
}

} // namespace app

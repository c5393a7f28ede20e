/*
 * Turns the laid-out UI into render items: draw_ui builds a new layout for the drawable on each
 * call, walks its nodes in order and appends rectangles, icons and texts to frame.ui. The helpers
 * before it convert colour, alignment, pressed size and fill into the renderer's terms. Sizes come
 * from the node's shown rectangle, so what is drawn follows the press feedback, while the laid-out
 * rectangle only decides whether a node is drawn and how far it has shrunk.
 */
#include "platform/ui/ui_pass.h"

#include <algorithm>

#include "platform/ui/button.h"
#include "platform/ui/icon.h"
#include "platform/ui/image.h"
#include "platform/ui/layout.h"
#include "platform/ui/text.h"

namespace engine::ui {
namespace {

Vec4 times(const Color& a, const Color& b)
{
    return a.vec() * b.vec();
}

// Takes the column of the alignment, as v_align takes its row; values not named here, such as
// UpperRight, fall to End.
render::Align h_align(TextAlign a)
{
    switch (a) {
    case TextAlign::UpperLeft:
    case TextAlign::MiddleLeft:
    case TextAlign::LowerLeft:
        return render::Align::Start;
    case TextAlign::UpperCenter:
    case TextAlign::MiddleCenter:
    case TextAlign::LowerCenter:
        return render::Align::Centre;
    default:
        return render::Align::End;
    }
}

render::Align v_align(TextAlign a)
{
    switch (a) {
    case TextAlign::UpperLeft:
    case TextAlign::UpperCenter:
    case TextAlign::UpperRight:
        return render::Align::Start;
    case TextAlign::MiddleLeft:
    case TextAlign::MiddleCenter:
    case TextAlign::MiddleRight:
        return render::Align::Centre;
    default:
        return render::Align::End;
    }
}

// Pixels per canvas unit where it is drawn (smaller while pressed).
float shown_scale(const UiNode& n)
{
    // The width ratio carries the press feedback: at scale 2, a node laid out 100 wide and shown
    // 90 wide gives 1.8. A rectangle without width gives the plain scale instead of a division by
    // zero.
    return n.rect.z > 0 ? n.scale * n.shown.z / n.rect.z : n.scale;
}

// An upright bar is cut here: r keeps the whole bar and the rectangle passed beside it is the
// filled part. Radial fills and turned bars go out whole, with a fill mode and amount for the
// renderer to cut by.
void draw_image(const Image& img, const UiNode& n, const Color& tint, render::Frame& frame)
{
    render::UiRect r;
    r.rect = n.shown;
    r.color = times(img.color, tint);
    r.corner_radius_px = img.cornerRadius * shown_scale(n);
    r.rotation_deg = n.angle;
    const float f = img.fill_amount();
    const Vec4& b = n.shown;
    if (n.angle != 0.0f && img.fillMethod != FillMethod::None && img.fillMethod != FillMethod::Radial360) {
        // A turned bar: its part must turn about the bar's centre, so the
        // renderer cuts it; from the far edge is the same turned half round.
        r.fill = img.fillMethod == FillMethod::Horizontal ? render::FillMode::Horizontal
                                                          : render::FillMode::Vertical;
        r.fill_amount = f;
        if (img.fillOrigin == 1)
            r.rotation_deg += 180.0f;
        frame.ui.emplace_back(r);
        return;
    }
    switch (img.fillMethod) {
    case FillMethod::None:
        frame.ui.emplace_back(r);
        return;
    case FillMethod::Radial360:
        r.fill = render::FillMode::Radial360;
        r.fill_amount = f;
        frame.ui.emplace_back(r);
        return;
    case FillMethod::Horizontal:
        // With x 100, width 200 and fill 0.25, origin 1 gives x 250 and width 50, so the right
        // edge stays at 300; otherwise it is x 100 and width 50. A fill of 0 appends nothing.
        if (f > 0)
            frame.ui.emplace_back(r,
                img.fillOrigin == 1 ? Vec4(b.x + b.z * (1 - f), b.y, b.z * f, b.w)
                                    : Vec4(b.x, b.y, b.z * f, b.w));
        return;
    // With y 100, height 200 and fill 0.25, origin 0 gives y 250 and height 50: y runs down, so
    // the bottom edge stays at 300.
    case FillMethod::Vertical:
        // Origin 0 grows up from the bottom edge, 1 down from the top.
        if (f > 0)
            frame.ui.emplace_back(r,
                img.fillOrigin == 1 ? Vec4(b.x, b.y, b.z, b.w * f)
                                    : Vec4(b.x, b.y + b.w * (1 - f), b.z, b.w * f));
        return;
    }
}

void draw_icon(const Icon& icon, const UiNode& n, const Color& tint, render::Frame& frame)
{
    render::UiRect r;
    r.rect = n.shown;
    if (icon.preserveAspect) {
        // The largest centred square: a node 100 by 60 at (0, 0) gives a side of 60 at (20, 0).
        const float side = std::min(r.rect.z, r.rect.w);
        r.rect = { r.rect.x + (r.rect.z - side) * 0.5f, r.rect.y + (r.rect.w - side) * 0.5f, side, side };
    }
    r.color = times(icon.color, tint);
    r.icon = icon.index();
    r.rotation_deg = n.angle;
    if (r.icon >= 0)
        frame.ui.emplace_back(r);
}

} // namespace

void draw_ui(const World& world, render::Frame& frame, glm::ivec2 drawable, const DrawFonts& fonts)
{
    const UiLayout layout = UiLayout::build(world, Vec2(drawable));
    for (const UiNode& n : layout.nodes()) {
        if (n.rect.z <= 0 || n.rect.w <= 0)
            continue;
        const Button* button = n.object->get_component<Button>();
        // Worked out once for the object and shared by its images, icons and texts; with no
        // Button, or a disabled one, the default Color is the tint.
        const Color tint = button && button->enabled() ? button->tint() : Color {};
        for (const auto& c : n.object->components()) {
            if (c->is_destroyed() || !c->enabled())
                continue;
            if (const auto* img = dynamic_cast<const Image*>(c.get()))
                draw_image(*img, n, tint, frame);
            else if (const auto* icon = dynamic_cast<const Icon*>(c.get()))
                draw_icon(*icon, n, tint, frame);
        }
        // A second pass, because a Text listed before an Image on the same object would otherwise
        // enter the frame before it.
        for (const auto& c : n.object->components()) {
            if (c->is_destroyed() || !c->enabled())
                continue;
            if (const auto* t = dynamic_cast<const Text*>(c.get()); t && !t->text.empty()) {
                render::UiText u;
                u.text = t->text;
                // Text shrinks with its node as the corner radius does: size 20 at scale 2, shown
                // at nine tenths of its width, gives 36 pixels.
                u.size_px = t->fontSize * shown_scale(n);
                u.color = times(t->color, tint);
                u.h_align = h_align(t->alignment);
                u.v_align = v_align(t->alignment);
                u.rect = n.shown;
                u.rotation_deg = n.angle;
                u.font = t->bold ? fonts.bold : fonts.regular;
                frame.ui.emplace_back(std::move(u));
            }
        }
    }
}

} // namespace engine::ui

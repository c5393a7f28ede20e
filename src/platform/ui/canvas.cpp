/*
 * Turns canvas settings and anchors into pixels. scale_factor gives the pixels per reference unit
 * for a screen, and place_rect takes such a scale to place one rect inside its parent's pixel
 * rect. The range checks handed to reflect answer with an empty string for a good value and a
 * message for a bad one.
 */
#include "platform/ui/canvas.h"

#include <algorithm>
#include <cmath>

namespace engine::ui {
namespace {

std::string unit_range(const Vec2& v)
{
    if (v.x < 0 || v.x > 1 || v.y < 0 || v.y > 1)
        return fmt::format("[{}, {}] is outside 0..1", v.x, v.y);
    return {};
}

} // namespace

float Canvas::scale_factor(Vec2 screen) const
{
    // The logarithms below need positive ratios, so a screen or reference without area falls back
    // to one pixel per unit.
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screen.x <= 0 || screen.y <= 0)
        return 1.0f;
    // Blending logarithms treats doubling and halving alike. For 1280x720 units on a 2560x720
    // screen, log_w = 1 and log_h = 0: Expand gives 1, Shrink gives 2 and a match of 0.5 gives
    // 2^0.5, about 1.41.
    const float log_w = std::log2(screen.x / referenceResolution.x);
    const float log_h = std::log2(screen.y / referenceResolution.y);
    switch (screenMatchMode) {
    case ScreenMatch::Expand:
        return std::exp2(std::min(log_w, log_h));
    case ScreenMatch::Shrink:
        return std::exp2(std::max(log_w, log_h));
    case ScreenMatch::MatchWidthOrHeight:
        break;
    }
    // Clamped here too, since code can write the public field without passing the check in
    // reflect.
    const float match = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    return std::exp2(log_w + (log_h - log_w) * match);
}

void Canvas::reflect(ClassBuilder<Canvas>& c)
{
    c.field("referenceResolution", &Canvas::referenceResolution,
         [](const Vec2& v) {
             return v.x > 0 && v.y > 0 ? std::string()
                                       : fmt::format("[{}, {}] needs both sides > 0", v.x, v.y);
         })
        .enumeration("screenMatchMode", &Canvas::screenMatchMode,
            { { "match_width_or_height", ScreenMatch::MatchWidthOrHeight }, { "expand", ScreenMatch::Expand },
                { "shrink", ScreenMatch::Shrink } })
        .field("matchWidthOrHeight", &Canvas::matchWidthOrHeight,
            [](const float& v) {
                return v >= 0 && v <= 1 ? std::string() : fmt::format("{} is outside 0..1", v);
            })
        .field("sortOrder", &Canvas::sortOrder);
}

void UiRect::reflect(ClassBuilder<UiRect>& c)
{
    c.field("anchorMin", &UiRect::anchorMin, unit_range)
        .field("anchorMax", &UiRect::anchorMax, unit_range)
        .field("pivot", &UiRect::pivot, unit_range)
        .field("anchoredPosition", &UiRect::anchoredPosition)
        .field("sizeDelta", &UiRect::sizeDelta)
        .field("rotation", &UiRect::rotation)
        .field("mayOverlap", &UiRect::mayOverlap);
}

// Rotation is not applied: the result is the unturned rect, and pivot_px is the point to turn it
// about.
Vec4 place_rect(const UiRect& r, Vec4 parent, float scale, Vec2* pivot_px)
{
    // Parent edges in pixels; anchors and pivot count y from the bottom.
    const float left = parent.x + parent.z * r.anchorMin.x;
    const float right = parent.x + parent.z * r.anchorMax.x;
    const float bottom = parent.y + parent.w * (1.0f - r.anchorMin.y);
    const float top = parent.y + parent.w * (1.0f - r.anchorMax.y);
    // Only sizeDelta is scaled, as the anchor box is already in pixels. With equal anchors that
    // box is empty: the default 100x100 rect at scale 2 in a 1280x720 parent becomes (540, 260,
    // 200, 200).
    const float w = (right - left) + r.sizeDelta.x * scale;
    const float h = (bottom - top) + r.sizeDelta.y * scale;
    const float px = left + (right - left) * r.pivot.x + r.anchoredPosition.x * scale;
    const float py = bottom - (bottom - top) * r.pivot.y - r.anchoredPosition.y * scale;
    if (pivot_px)
        *pivot_px = { px, py };
    // The pivot counts from the bottom but the result starts at the top, hence 1 - pivot.y.
    return { px - w * r.pivot.x, py - h * (1.0f - r.pivot.y), w, h };
}

} // namespace engine::ui

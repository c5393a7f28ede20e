// src/platform/ui/canvas.h
#pragma once

#include "platform/core/reflection.h"

namespace engine::ui {

// How a canvas's reference units follow the screen.
enum class ScreenMatch {
    // A blend of the width's and the height's ratio (matchWidthOrHeight).
    MatchWidthOrHeight,
    // The smaller ratio: the whole reference rect fits on any screen, and
    // the screen's extra width or height is extra room at the anchors.
    Expand,
    // The larger ratio: the reference rect covers the screen.
    Shrink,
};

// A screen-space canvas: the root of a UI tree, covering the whole screen.
// Its tree is laid out in reference units that scale with the screen, so a
// layout fits any window size and aspect.
class Canvas final : public Component {
public:
    Vec2 referenceResolution { 1280, 720 }; // units; both > 0
    ScreenMatch screenMatchMode = ScreenMatch::MatchWidthOrHeight;
    // 0 scales with the screen's width, 1 with its height, between: a
    // logarithmic blend of the two (what keeps a layout's proportions).
    float matchWidthOrHeight = 0.5f;
    int sortOrder = 0; // higher draws on top of lower, and is hit first

    // Pixels per reference unit on a screen of that many pixels.
    float scale_factor(Vec2 screen) const;

    static void reflect(ClassBuilder<Canvas>& c);
};

// Where a UI object sits within its parent's rect (the canvas: the screen).
// Units are the canvas's reference units; y points up, (0, 0) is the
// parent's bottom-left corner and (1, 1) its top-right.
//   anchor box = parent rect between anchorMin and anchorMax
//   size       = anchor box size + sizeDelta
//   pivot      = anchor box point at `pivot` + anchoredPosition
// Equal anchors give a fixed-size rect at a point; spread anchors stretch.
// A UI object without a UiRect fills its parent.
class UiRect final : public Component {
public:
    Vec2 anchorMin { 0.5f, 0.5f }; // each 0..1
    Vec2 anchorMax { 0.5f, 0.5f }; // each 0..1
    Vec2 pivot { 0.5f, 0.5f }; // within the rect, 0..1
    Vec2 anchoredPosition { 0, 0 };
    Vec2 sizeDelta { 100, 100 };
    // Degrees clockwise about the pivot (a steering wheel's turn): the rect
    // is drawn and hit turned, and its children turn with it.
    float rotation = 0.0f;
    // It may cover its siblings (a backing behind a label, a modal panel):
    // the layout check does not report its overlaps.
    bool mayOverlap = false;

    static void reflect(ClassBuilder<UiRect>& c);
};

// The pixel rect (x, y, w, h; origin top-left, y down) of a UiRect inside
// a parent rect, at `scale` pixels per unit; `pivot_px` gets the pivot's place.
Vec4 place_rect(const UiRect& r, Vec4 parent, float scale, Vec2* pivot_px = nullptr);

} // namespace engine::ui

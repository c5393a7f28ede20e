// src/platform/ui/layout_check.h
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/layout.h"

namespace engine::ui {

class Text;

// A fault in the UI as laid out for one screen size.
struct LayoutProblem {
    std::string widget; // its object's path
    std::string other; // the sibling it overlaps; empty for the other faults
    std::string what; // "leaves the screen by 12 px at the right", ...
};

// A label's drawn size in pixels at that line height (the render font's
// measure); without one labels count as their rect.
using MeasureText = std::function<Vec2(std::string_view text, float size_px)>;

// Looks for what a player should never see in the UI of the active
// canvases, laid out for a screen of that many pixels:
// - a widget (anything that draws or takes the pointer) reaching outside
//   the screen;
// - a label wider or taller than its rect;
// - siblings overlapping, each counted with all it holds: the children of
//   one parent, and the top-level widgets of every canvas together. A child
//   inside its parent is no overlap. Siblings that may overlap are left
//   out: one marked mayOverlap (UiRect) and a backing, which draws and fills
//   its parent (a background, a fade), along with what they hold.
std::vector<LayoutProblem> check_layout(const World& world, Vec2 screen, const MeasureText& measure = {});

} // namespace engine::ui

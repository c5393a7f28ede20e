// src/platform/ui/layout.h
#pragma once

#include <unordered_map>
#include <vector>

#include "platform/core/world.h"
#include "platform/ui/pointer_target.h"

namespace engine::ui {

class Canvas;

// One UI object laid out for a screen size.
struct UiNode {
    Object* object = nullptr;
    const Canvas* canvas = nullptr;
    Vec4 rect { 0 }; // pixels: x, y, w, h; origin top-left; before its turn
    float scale = 1; // pixels per canvas unit
    bool raycast = false; // catches the pointer
    // Degrees clockwise the rect is turned about its centre: its own
    // UiRect's rotation and its parents'.
    float angle = 0;
    // Where it is drawn: rect, shrunk about the centre of each pressed
    // widget it sits on (the press feedback; presses still hit `rect`).
    Vec4 shown { 0 };

    // The screen box the turned rect covers.
    Vec4 bounds() const;
    bool contains(Vec2 point) const;
};

// Every active object under an active top-level Canvas, with its pixel rect,
// in drawing order: canvases by sortOrder (ties in tree order), each tree
// depth first with later siblings after (on top of) earlier ones. Raw
// pointers: valid until the next callback may change the tree, so rebuild
// after running any.
class UiLayout {
public:
    // screen: pixels; a zero side gives an empty layout.
    static UiLayout build(const World& world, Vec2 screen);

    const std::vector<UiNode>& nodes() const { return m_nodes; }
    // The node of an object, or nullptr if it is not laid out (inactive, or
    // not under a canvas).
    const UiNode* find(const Object& o) const;
    // The topmost raycast target containing a point (pixels), or nullptr.
    const UiNode* hit(Vec2 point) const;

private:
    std::vector<UiNode> m_nodes;
    std::unordered_map<const Object*, std::size_t> m_index;
};

// The widget that takes events for a hit object: the first enabled
// PointerTarget on it or its parents, up to its canvas; nullptr if none.
PointerTarget* target_of(const Object& hit);

} // namespace engine::ui

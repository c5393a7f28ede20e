/*
 * Lays the UI out for one screen size and lists widgets that leave the screen, labels too big for
 * their rects and siblings that overlap. check_layout() starts from the children of the outermost
 * canvases. visit() takes each node's own box from ink(), goes down its children and returns the
 * union, which compare() then tests against the siblings' boxes. Problems go into one shared list
 * in the order they are found.
 */
#include "platform/ui/layout_check.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "platform/ui/canvas.h"
#include "platform/ui/icon.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace engine::ui {
namespace {

constexpr float kSlack = 1.0f; // pixels: rounding is no fault

template <class T> const T* enabled(const Object& o)
{
    for (const auto& c : o.components())
        if (auto* t = dynamic_cast<const T*>(c.get()); t && !t->is_destroyed() && t->enabled())
            return t;
    return nullptr;
}

struct Box {
    // Starts inside out, so it counts as empty and the first box added sets both corners.
    Vec2 lo { 1e30f }, hi { -1e30f };
    bool empty() const { return !(lo.x < hi.x && lo.y < hi.y); }
    void add(const Box& b)
    {
        // An empty box would otherwise stretch the union to wherever it lies.
        if (b.empty())
            return;
        lo = glm::min(lo, b.lo);
        hi = glm::max(hi, b.hi);
    }
    static Box of(Vec4 r) { return { { r.x, r.y }, { r.x + r.z, r.y + r.w } }; }
};

bool overlap(const Box& a, const Box& b)
{
    return std::min(a.hi.x, b.hi.x) - std::max(a.lo.x, b.lo.x) > kSlack
        && std::min(a.hi.y, b.hi.y) - std::max(a.lo.y, b.lo.y) > kSlack;
}

// A label's text box within its rect, as it is aligned there.
Box text_box(const Text& t, const UiNode& n, Vec2 size)
{
    const Vec4& r = n.rect;
    const auto place = [](float start, float span, float len, int align) {
        return align == 0 ? start : align == 1 ? start + (span - len) * 0.5f : start + span - len;
    };
    // The alignment value counts row by row through a 3x3 grid: 5 gives column 2 and row 1, so
    // right and middle.
    const int a = static_cast<int>(t.alignment);
    const float x = place(r.x, r.z, size.x, a % 3);
    const float y = place(r.y, r.w, size.y, a / 3);
    return { { x, y }, { x + size.x, y + size.y } };
}

// Holds references only, so the layout, the measure and the output list must outlive it.
struct Checker {
    const UiLayout& layout;
    Vec2 screen;
    const MeasureText& measure;
    std::vector<LayoutProblem>& out;

    // What the node itself draws or catches, on screen.
    Box ink(const UiNode& n)
    {
        const Object& o = *n.object;
        const Image* img = enabled<Image>(o);
        const Text* text = enabled<Text>(o);
        // An image with zero alpha covers nothing, but a pointer target counts even when it draws
        // nothing.
        const bool solid = (img && img->color.a > 0) || enabled<Icon>(o) || enabled<PointerTarget>(o);
        Box b;
        if (solid)
            b.add(Box::of(n.bounds()));
        if (text && !text->text.empty() && text->color.a > 0) {
            if (!measure) {
                b.add(Box::of(n.bounds()));
            } else {
                // The font size is scaled to pixels first: 24 at a scale of 2 is measured at 48.
                const Vec2 size = measure(text->text, text->fontSize * n.scale);
                // Compared with the unturned rect, since a label turns together with it.
                if (size.x > n.rect.z + kSlack || size.y > n.rect.w + kSlack)
                    out.push_back({ o.path(), {},
                        fmt::format(
                            "its text \"{}\" ({:.0f}x{:.0f} px) does not fit its rect ({:.0f}x{:.0f} px)",
                            text->text, size.x, size.y, n.rect.z, n.rect.w) });
                // Turned labels count as their turned rect.
                b.add(n.angle == 0.0f ? text_box(*text, n, size) : Box::of(n.bounds()));
            }
        }
        return b;
    }

    // Tells whether a node is left out of its siblings' comparison and its parent's box. An image
    // must be visible to count as a backing, and all four rect values must match the parent's
    // within the slack.
    bool backing(const UiNode& n, const UiNode* parent) const
    {
        const UiRect* r = enabled<UiRect>(*n.object);
        if (r && r->mayOverlap)
            return true;
        if (!parent)
            return false;
        const Object& o = *n.object;
        const Image* img = enabled<Image>(o);
        const bool draws = (img && img->color.a > 0) || enabled<Icon>(o);
        const Vec4 a = n.rect, b = parent->rect;
        const bool fills = std::abs(a.x - b.x) <= kSlack && std::abs(a.y - b.y) <= kSlack
            && std::abs(a.z - b.z) <= kSlack && std::abs(a.w - b.w) <= kSlack;
        return draws && fills;
    }

    // Checks the node and its subtree; returns what it covers, leaving out
    // backings inside it.
    Box visit(const UiNode& n)
    {
        Box own = ink(n);
        if (!own.empty()) {
            // Each value is how far the box passes that edge, negative when inside. On a 1280 wide
            // screen a box ending at x 1292 gives right = 12.
            const float left = -own.lo.x, top = -own.lo.y, right = own.hi.x - screen.x,
                        bottom = own.hi.y - screen.y;
            const float worst = std::max({ left, top, right, bottom });
            if (worst > kSlack) {
                // Exact comparison works because worst is a copy of one of the four. Only the
                // worst side is reported, and a tie goes to the first in this order.
                const char* side = worst == left ? "left"
                    : worst == top               ? "top"
                    : worst == right             ? "right"
                                                 : "bottom";
                out.push_back({ n.object->path(), {},
                    fmt::format("leaves the screen by {:.0f} px at the {}", worst, side) });
            }
        }
        Box all = own;
        std::vector<std::pair<const UiNode*, Box>> kids;
        for (const auto& c : n.object->children()) {
            const UiNode* k = layout.find(*c);
            if (!k)
                continue;
            // Visited before the backing test, so faults inside a backing are still reported
            // though its box is dropped.
            const Box b = visit(*k);
            if (backing(*k, &n))
                continue;
            kids.emplace_back(k, b);
            all.add(b);
        }
        // Each box includes what the child holds, so a grandchild spilling out of its parent can
        // overlap that parent's sibling.
        compare(kids);
        return all;
    }

    void compare(const std::vector<std::pair<const UiNode*, Box>>& group)
    {
        // Starting j after i tests each pair once and files the problem under the earlier of the
        // two.
        for (std::size_t i = 0; i < group.size(); ++i)
            for (std::size_t j = i + 1; j < group.size(); ++j)
                if (overlap(group[i].second, group[j].second))
                    out.push_back({ group[i].first->object->path(), group[j].first->object->path(),
                        fmt::format("overlaps {}", group[j].first->object->path()) });
    }
};

} // namespace

std::vector<LayoutProblem> check_layout(const World& world, Vec2 screen, const MeasureText& measure)
{
    std::vector<LayoutProblem> out;
    const UiLayout layout = UiLayout::build(world, screen);
    Checker c { layout, screen, measure, out };
    // The canvases' top-level widgets share the screen: one group.
    std::vector<std::pair<const UiNode*, Box>> top;
    for (const UiNode& n : layout.nodes()) {
        // A nested canvas has a laid-out parent and is reached through visit(); taking it here too
        // would report its faults twice.
        if (!enabled<Canvas>(*n.object) || (n.object->parent() && layout.find(*n.object->parent())))
            continue;
        for (const auto& ch : n.object->children()) {
            const UiNode* k = layout.find(*ch);
            if (!k)
                continue;
            const Box b = c.visit(*k);
            // The canvas node serves as the parent, so a full-screen background or fade is left
            // out of the group.
            if (!c.backing(*k, &n))
                top.emplace_back(k, b);
        }
    }
    c.compare(top);
    return out;
}

} // namespace engine::ui

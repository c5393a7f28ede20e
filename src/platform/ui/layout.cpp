/*
 * Flattens the object trees under the canvases into one list of pixel rects in drawing order, then
 * answers pointer queries from it. build() collects and sorts the canvases, walks each tree with a
 * Builder and indexes the finished list by object. hit() reads the list backwards so the last
 * drawn wins, and target_of() climbs from the hit object to the widget that takes the event. Rects
 * stay unturned with their angle beside them.
 */
#include "platform/ui/layout.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace engine::ui {
namespace {

// Matches by dynamic_cast, so asking for PointerTarget also finds derived widgets such as
// InputField. The first enabled match wins.
template <class T> T* enabled(const Object& o)
{
    for (const auto& c : o.components())
        if (auto* t = dynamic_cast<T*>(c.get()); t && !t->is_destroyed() && t->enabled())
            return t;
    return nullptr;
}

bool catches_pointer(const Object& o)
{
    if (const Image* i = enabled<Image>(o); i && i->raycastTarget)
        return true;
    if (const Text* t = enabled<Text>(o); t && t->raycastTarget)
        return true;
    // A widget catches the pointer even with no image or text on its object.
    return enabled<PointerTarget>(o) != nullptr;
}

// Points of a turned or pressed parent's children move with it: a 2D
// affine map p' = m * p + t, with its turn and scale kept beside it.
struct Turn {
    glm::mat2 m { 1.0f };
    Vec2 t { 0.0f };
    float degrees = 0.0f; // clockwise
    float scale = 1.0f;
    Vec2 apply(Vec2 p) const { return m * p + t; }
    Turn then_about(Vec2 centre, float degrees_cw) const
    {
        // Clockwise on screen (y down) is a positive angle in these axes.
        const float a = glm::radians(degrees_cw);
        // glm::mat2 takes columns. At 90 degrees they are (0, 1) and (-1, 0), so (1, 0), right,
        // goes to (0, 1), down.
        const glm::mat2 r { std::cos(a), std::sin(a), -std::sin(a), std::cos(a) };
        // this(r * (p - c) + c)
        return Turn { m * r, m * (centre - r * centre) + t, degrees + degrees_cw, scale };
    }
    Turn then_scaled_about(Vec2 centre, float s) const
    {
        // The centre stays fixed: from the identity map, 0.5 about (100, 0) takes (120, 0) to
        // (110, 0).
        return Turn { m * s, m * (centre - s * centre) + t, degrees, scale * s };
    }
};

Vec4 around(Vec2 centre, Vec2 size)
{
    return { centre.x - size.x * 0.5f, centre.y - size.y * 0.5f, size.x, size.y };
}

struct Builder {
    std::vector<UiNode>& out;
    const Canvas* canvas;
    float scale;

    // turn: the parents' turns; shown: their turns and press scales.
    void add(Object& o, Vec4 parent_rect, const Turn& turn, const Turn& shown)
    {
        // Returning here leaves out the whole subtree.
        if (!o.active_in_hierarchy() || o.is_destroy_pending())
            return;
        Vec4 rect = parent_rect;
        // An object without an enabled UiRect takes its parent's whole rect.
        Vec2 pivot { rect.x + rect.z * 0.5f, rect.y + rect.w * 0.5f };
        const UiRect* r = enabled<UiRect>(o);
        if (r)
            rect = place_rect(*r, parent_rect, scale, &pivot);
        // Its own turn is about its pivot, so it moves its centre too.
        const bool turns = r && r->rotation != 0.0f;
        const Turn own = turns ? turn.then_about(pivot, r->rotation) : turn;
        Turn own_shown = turns ? shown.then_about(pivot, r->rotation) : shown;
        const Vec2 centre { rect.x + rect.z * 0.5f, rect.y + rect.w * 0.5f };
        const Vec2 size { rect.z, rect.w };
        if (const PointerTarget* p = enabled<PointerTarget>(o); p && p->shown_scale() != 1.0f)
            own_shown = own_shown.then_scaled_about(centre, p->shown_scale());
        // Only the centre goes through the map; size and angle are kept apart. A 40x20 rect at
        // (100, 100) under a parent turned 90 degrees about (100, 100) has its centre moved from
        // (120, 110) to (90, 120), so it is stored as 70, 110, 40, 20 with angle 90.
        UiNode n { &o, canvas, around(own.apply(centre), size), scale, catches_pointer(o) };
        n.angle = own.degrees;
        n.shown = around(own_shown.apply(centre), size * own_shown.scale);
        out.push_back(n);
        // Children are placed in the rect as it was before any turn; own and own_shown then carry
        // them. Passing the moved rect would apply the turn twice.
        for (const auto& c : o.children())
            add(*c, rect, own, own_shown);
    }
};

void collect_canvases(Object& o, std::vector<std::pair<Canvas*, Object*>>& out)
{
    if (!o.active_in_hierarchy() || o.is_destroy_pending())
        return;
    if (Canvas* c = enabled<Canvas>(o)) {
        out.emplace_back(c, &o);
        return; // a canvas inside a canvas is laid out as part of it
    }
    for (const auto& ch : o.children())
        collect_canvases(*ch, out);
}

} // namespace

UiLayout UiLayout::build(const World& world, Vec2 screen)
{
    UiLayout layout;
    // Written as a negated test so that a NaN side also gives an empty layout.
    if (!(screen.x > 0 && screen.y > 0))
        return layout;
    std::vector<std::pair<Canvas*, Object*>> canvases;
    for (const Scene* s : { &world.active_scene(), &world.persistent_scene() })
        for (const auto& root : s->roots)
            collect_canvases(*root, canvases);
    // Must be stable: on equal sortOrder the active scene's canvases stay before, and so below,
    // the persistent scene's.
    std::stable_sort(canvases.begin(), canvases.end(),
        [](const auto& a, const auto& b) { return a.first->sortOrder < b.first->sortOrder; });
    for (const auto& [canvas, object] : canvases) {
        Builder b { layout.m_nodes, canvas, canvas->scale_factor(screen) };
        // The canvas is the screen, whatever UiRect it may carry.
        const Vec4 screen_rect { 0, 0, screen.x, screen.y };
        UiNode root { object, canvas, screen_rect, b.scale, catches_pointer(*object) };
        root.shown = screen_rect;
        layout.m_nodes.push_back(root);
        for (const auto& c : object->children())
            b.add(*c, screen_rect, Turn {}, Turn {});
    }
    layout.m_index.reserve(layout.m_nodes.size());
    // Stores positions rather than node pointers, so a copied layout's index refers to its own
    // nodes.
    for (std::size_t i = 0; i < layout.m_nodes.size(); ++i)
        layout.m_index.emplace(layout.m_nodes[i].object, i);
    return layout;
}

const UiNode* UiLayout::find(const Object& o) const
{
    auto it = m_index.find(&o);
    return it == m_index.end() ? nullptr : &m_nodes[it->second];
}

const UiNode* UiLayout::hit(Vec2 p) const
{
    for (auto it = m_nodes.rbegin(); it != m_nodes.rend(); ++it)
        if (it->raycast && it->contains(p))
            return &*it;
    return nullptr;
}

namespace {

// p turned about c by degrees clockwise (screen y down).
Vec2 turned(Vec2 p, Vec2 c, float degrees)
{
    const float a = glm::radians(degrees), cs = std::cos(a), sn = std::sin(a);
    const Vec2 d = p - c;
    return c + Vec2(d.x * cs - d.y * sn, d.x * sn + d.y * cs);
}

} // namespace

// Turns the four corners about the centre and takes their extremes. A 40x20 rect at the origin
// turned 90 degrees gives x 10, y -10, w 20, h 40.
Vec4 UiNode::bounds() const
{
    if (angle == 0.0f)
        return rect;
    const Vec2 c { rect.x + rect.z * 0.5f, rect.y + rect.w * 0.5f };
    Vec2 lo { 1e30f }, hi { -1e30f };
    for (const Vec2 k : { Vec2(0, 0), Vec2(1, 0), Vec2(0, 1), Vec2(1, 1) }) {
        const Vec2 q = turned(Vec2(rect.x, rect.y) + k * Vec2(rect.z, rect.w), c, angle);
        lo = glm::min(lo, q);
        hi = glm::max(hi, q);
    }
    return { lo.x, lo.y, hi.x - lo.x, hi.y - lo.y };
}

bool UiNode::contains(Vec2 point) const
{
    const Vec2 c { rect.x + rect.z * 0.5f, rect.y + rect.w * 0.5f };
    // Turning the point back by the angle lets the plain rect test below serve turned rects too.
    const Vec2 p = angle == 0.0f ? point : turned(point, c, -angle);
    // The right and bottom edges are outside, so two rects that share an edge never both contain a
    // point on it.
    return p.x >= rect.x && p.x < rect.x + rect.z && p.y >= rect.y && p.y < rect.y + rect.w;
}

PointerTarget* target_of(const Object& hit)
{
    for (const Object* o = &hit; o; o = o->parent()) {
        // Tested before the canvas check, so a widget on the canvas object itself is still found.
        // A nested canvas ends the climb as well.
        if (PointerTarget* t = enabled<PointerTarget>(*o))
            return t;
        if (enabled<Canvas>(*o))
            break;
    }
    return nullptr;
}

} // namespace engine::ui

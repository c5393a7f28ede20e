#include "platform/ui/layout.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace engine::ui {
namespace {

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
    return enabled<PointerTarget>(o) != nullptr;
}

// Points of a rotated parent's children turn about its pivot; the rects
// themselves stay axis-aligned. A 2D affine map: p' = m * p + t.
struct Turn {
    glm::mat2 m { 1.0f };
    Vec2 t { 0.0f };
    Vec2 apply(Vec2 p) const { return m * p + t; }
    Turn then_about(Vec2 centre, float degrees_cw) const
    {
        // Clockwise on screen (y down) is a positive angle in these axes.
        const float a = glm::radians(degrees_cw);
        const glm::mat2 r { std::cos(a), std::sin(a), -std::sin(a), std::cos(a) };
        // this(r * (p - c) + c)
        return Turn { m * r, m * (centre - r * centre) + t };
    }
};

struct Builder {
    std::vector<UiNode>& out;
    const Canvas* canvas;
    float scale;

    void add(Object& o, Vec4 parent_rect, const Turn& turn)
    {
        if (!o.active_in_hierarchy() || o.is_destroy_pending())
            return;
        Vec4 rect = parent_rect;
        Vec2 pivot { rect.x + rect.z * 0.5f, rect.y + rect.w * 0.5f };
        const UiRect* r = enabled<UiRect>(o);
        if (r)
            rect = place_rect(*r, parent_rect, scale, &pivot);
        // Shown where its parents' turns put its centre.
        const Vec2 centre { rect.x + rect.z * 0.5f, rect.y + rect.w * 0.5f };
        const Vec2 moved = turn.apply(centre);
        out.push_back(
            UiNode { &o, canvas, { moved.x - rect.z * 0.5f, moved.y - rect.w * 0.5f, rect.z, rect.w }, scale,
                catches_pointer(o) });
        const Turn child_turn = r && r->rotation != 0.0f ? turn.then_about(pivot, r->rotation) : turn;
        for (const auto& c : o.children())
            add(*c, rect, child_turn);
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
    if (!(screen.x > 0 && screen.y > 0))
        return layout;
    std::vector<std::pair<Canvas*, Object*>> canvases;
    for (const Scene* s : { &world.active_scene(), &world.persistent_scene() })
        for (const auto& root : s->roots)
            collect_canvases(*root, canvases);
    std::stable_sort(canvases.begin(), canvases.end(),
        [](const auto& a, const auto& b) { return a.first->sortOrder < b.first->sortOrder; });
    for (const auto& [canvas, object] : canvases) {
        Builder b { layout.m_nodes, canvas, canvas->scale_factor(screen) };
        // The canvas is the screen, whatever UiRect it may carry.
        const Vec4 screen_rect { 0, 0, screen.x, screen.y };
        layout.m_nodes.push_back(UiNode { object, canvas, screen_rect, b.scale, catches_pointer(*object) });
        for (const auto& c : object->children())
            b.add(*c, screen_rect, Turn {});
    }
    layout.m_index.reserve(layout.m_nodes.size());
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
    for (auto it = m_nodes.rbegin(); it != m_nodes.rend(); ++it) {
        const Vec4& r = it->rect;
        if (it->raycast && p.x >= r.x && p.x < r.x + r.z && p.y >= r.y && p.y < r.y + r.w)
            return &*it;
    }
    return nullptr;
}

PointerTarget* target_of(const Object& hit)
{
    for (const Object* o = &hit; o; o = o->parent()) {
        if (PointerTarget* t = enabled<PointerTarget>(*o))
            return t;
        if (enabled<Canvas>(*o))
            break;
    }
    return nullptr;
}

} // namespace engine::ui

/*
 * Implements the scene tree: transforms derived through parents, lookup by name or path, ownership
 * of children and components, and re-parenting. Parents own their children through unique_ptr,
 * with raw pointers leading back up, and the scene owns the roots. Changes to activation,
 * components or enabled state are made here first and then reported to the World, if there is one.
 */
#include "platform/core/object.h"

#include <functional>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/log.h"
#include "platform/core/reflection.h"
#include "platform/core/world.h"

namespace engine {

// ---- Transform ---------------------------------------------------------------

Mat4 Transform::local_matrix() const
{
    // Builds translation * rotation * scale, so a point is scaled first, then rotated, then moved.
    Mat4 m = glm::translate(Mat4(1.0f), local_position);
    m *= glm::mat4_cast(local_rotation);
    return glm::scale(m, local_scale);
}

Mat4 Transform::world_matrix() const
{
    Mat4 m = local_matrix();
    // Multiplies each ancestor on the left, from the nearest up to the root, so the root's
    // transform is applied last.
    for (const Object* p = m_owner ? m_owner->parent() : nullptr; p; p = p->parent())
        m = p->transform().local_matrix() * m;
    return m;
}

Vec3 Transform::position() const
{
    // The object's own rotation and scale do not move its origin, so the parent's matrix is
    // enough.
    const Object* p = m_owner ? m_owner->parent() : nullptr;
    return p ? Vec3(p->transform().world_matrix() * Vec4(local_position, 1.0f)) : local_position;
}

Quat Transform::rotation() const
{
    // Combines rotations alone; scale anywhere in the chain is ignored.
    Quat q = local_rotation;
    for (const Object* p = m_owner ? m_owner->parent() : nullptr; p; p = p->parent())
        q = p->transform().local_rotation * q;
    return glm::normalize(q);
}

void Transform::set_position(Vec3 world)
{
    // Expresses the point in the parent's space. The parent's world matrix must be invertible, so
    // no ancestor may have a zero scale on an axis.
    const Object* p = m_owner ? m_owner->parent() : nullptr;
    local_position = p ? Vec3(glm::inverse(p->transform().world_matrix()) * Vec4(world, 1.0f)) : world;
}

void Transform::set_rotation(Quat world)
{
    // Undoes the parent's rotation first: under a parent at yaw 90, a world yaw of 120 is stored
    // as a local yaw of 30.
    const Object* p = m_owner ? m_owner->parent() : nullptr;
    local_rotation
        = p ? glm::normalize(glm::inverse(p->transform().rotation()) * world) : glm::normalize(world);
}

// ---- Object ----------------------------------------------------------------

Object::Object(std::string name)
    : m_name(std::move(name))
{
    m_transform.m_owner = this;
}

Object::~Object()
{
    // Children first, then components, each releasing its handle slot.
    m_children.clear();
    m_components.clear();
}

void Object::set_active(bool active)
{
    if (m_active_self == active)
        return;
    m_active_self = active;
    // Outside a loaded scene just the flag changes, with no lifecycle calls.
    if (!m_world || !m_scene)
        return;
    // Under an inactive parent the effective state does not change either way, so the World is not
    // told.
    const bool parent_active = !m_parent || m_parent->m_active_in_hierarchy;
    if (active && parent_active)
        m_world->on_activated(*this);
    else if (!active && m_active_in_hierarchy)
        m_world->on_deactivated(*this);
}

Object& Object::child(int index) const
{
    if (index < 0 || index >= child_count())
        script_error("child index {} outside the {} children of {}", index, child_count(), path());
    return *m_children[static_cast<std::size_t>(index)];
}

Object* Object::find_child(std::string_view name) const
{
    // Objects awaiting destruction are skipped, so a replacement with the same name is found at
    // once.
    for (const auto& c : m_children)
        if (c->m_name == name && !c->m_destroy_pending)
            return c.get();
    return nullptr;
}

// Follows the first matching child at each level and does not go back to try a sibling of the same
// name. Empty parts are skipped, so "a//b" equals "a/b" and an empty path gives this object.
Object* Object::find_path(std::string_view path) const
{
    const Object* o = this;
    while (!path.empty() && o) {
        const auto slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view {} : path.substr(slash + 1);
        if (!part.empty())
            o = o->find_child(part);
    }
    return const_cast<Object*>(o);
}

// Unlike Object::find_path, this backtracks: if the first "panel" has no "play", a later "panel"
// is tried. A path with no names gives null.
Object* find_path_in(const std::vector<std::unique_ptr<Object>>& roots, std::string_view path)
{
    std::vector<std::string_view> parts;
    for (std::size_t start = 0; start <= path.size();) {
        const auto slash = path.find('/', start);
        const auto end = slash == std::string_view::npos ? path.size() : slash;
        if (end > start)
            parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    if (parts.empty())
        return nullptr;
    std::function<Object*(Object&, std::size_t)> match = [&](Object& o, std::size_t i) -> Object* {
        if (o.is_destroy_pending() || o.name() != parts[i])
            return nullptr;
        if (i + 1 == parts.size())
            return &o;
        for (auto& c : o.children())
            if (Object* r = match(*c, i + 1))
                return r;
        return nullptr;
    };
    for (auto& r : roots)
        if (Object* o = match(*r, 0))
            return o;
    return nullptr;
}

// Counts an object as its own descendant, which also stops set_parent from placing an object under
// itself.
bool Object::is_descendant_of(const Object& ancestor) const
{
    for (const Object* o = this; o; o = o->m_parent)
        if (o == &ancestor)
            return true;
    return false;
}

std::string Object::path() const
{
    if (!m_parent)
        return m_name;
    return m_parent->path() + "/" + m_name;
}

// Matches derived classes too, through is_a, and passes over components already marked destroyed.
Component* Object::get_component(const ClassInfo& cls) const
{
    for (const auto& c : m_components)
        if (!c->m_destroyed && c->m_class && c->m_class->is_a(cls))
            return c.get();
    return nullptr;
}

Component& Object::add_component(std::unique_ptr<Component> c)
{
    Component& ref = *c;
    // The owner and class are set before the World hears of the component, so its callback can use
    // both. The class is looked up by the component's dynamic type.
    ref.m_object = this;
    if (!ref.m_class)
        ref.m_class = registry().find(typeid(ref));
    if (!ref.m_class) {
        log::get("core")->error("component of unregistered type {} added to {}", typeid(ref).name(), path());
        DA_ASSERT(ref.m_class);
    }
    m_components.push_back(std::move(c));
    if (m_world)
        m_world->on_component_added(ref);
    return ref;
}

void Object::send(std::string_view operation) const
{
    send(operation, Arg {});
}

void Object::send(std::string_view operation, const Arg& arg) const
{
    if (m_world)
        m_world->send(*this, operation, arg);
}

Object& Object::add_child(std::unique_ptr<Object> child)
{
    child->m_parent = this;
    m_children.push_back(std::move(child));
    Object& c = *m_children.back();
    // World and scene are set through the whole subtree before activation, so code run by
    // on_activated can already reach them.
    c.attach_tree(m_world, m_scene);
    if (m_world && m_active_in_hierarchy)
        m_world->on_activated(c);
    return c;
}

std::unique_ptr<Object> Object::detach_child(Object& child)
{
    for (auto it = m_children.begin(); it != m_children.end(); ++it)
        if (it->get() == &child) {
            // Ownership is moved out before the erase, which would otherwise destroy the child.
            // The result is null if the object is not a direct child.
            auto owned = std::move(*it);
            m_children.erase(it);
            owned->m_parent = nullptr;
            return owned;
        }
    return nullptr;
}

void Object::attach_tree(World* world, Scene* scene)
{
    m_world = world;
    m_scene = scene;
    for (auto& c : m_children)
        c->attach_tree(world, scene);
}

void Object::set_parent(Object* parent)
{
    // Moving an object under itself or one of its descendants would make a cycle, so such a
    // request is ignored, as is one without a World.
    if (parent == m_parent || (parent && parent->is_descendant_of(*this)) || !m_world)
        return;
    // The world pose must be read while the old parent is still linked, since it is derived
    // through that parent.
    const Vec3 pos = m_transform.position();
    const Quat rot = m_transform.rotation();
    std::unique_ptr<Object> self;
    if (m_parent) {
        self = m_parent->detach_child(*this);
    } else if (m_scene) {
        auto& roots = m_scene->roots;
        for (auto it = roots.begin(); it != roots.end(); ++it)
            if (it->get() == this) {
                self = std::move(*it);
                roots.erase(it);
                break;
            }
    }
    // Not found in the parent or the scene's roots: the tree is left as it was.
    if (!self)
        return;
    const bool was_active = m_active_in_hierarchy;
    if (parent) {
        self->m_parent = parent;
        parent->m_children.push_back(std::move(self));
        attach_tree(m_world, parent->m_scene);
    } else {
        m_scene->roots.push_back(std::move(self));
    }
    // Recomputes the local pose against the new parent. With an unrotated, unscaled parent at x =
    // 10, an object at world x = 12 gets local x = 2. Local scale is kept, so the world size may
    // change.
    m_transform.set_position(pos);
    m_transform.set_rotation(rot);
    // Lifecycle calls run just when the effective state differs; a move between two active parents
    // triggers none.
    const bool now_active = m_active_self && (!m_parent || m_parent->m_active_in_hierarchy);
    if (was_active && !now_active)
        m_world->on_deactivated(*this);
    else if (!was_active && now_active)
        m_world->on_activated(*this);
}

// ---- Component -------------------------------------------------------------

Component::Component(const Component& other)
    : Tracked(other)
    , m_class(other.m_class)
    , m_enabled(other.m_enabled)
{
}

Component::~Component() = default;

World& Component::world() const
{
    if (!m_object || !m_object->world())
        script_error("component is not in a loaded scene");
    return *m_object->world();
}

const std::string& Component::class_name() const
{
    // Static because the method returns a reference, which must outlive the call.
    static const std::string unknown = "Component";
    return m_class ? m_class->name : unknown;
}

void Component::set_enabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    // The flag is stored before the World is told, so its handler sees the new state.
    m_enabled = enabled;
    if (m_object && m_object->world())
        m_object->world()->on_enabled_changed(*this);
}

} // namespace engine

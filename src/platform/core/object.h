// src/platform/core/object.h
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/handle.h"
#include "platform/core/math.h"

namespace engine {

class World;
class Object;
class Component;
struct ClassInfo;
struct Scene;
struct Arg;

// Local position, rotation and scale relative to the parent; world values
// are derived by walking up the parents.
class Transform {
public:
    Vec3 local_position { 0.0f };
    Quat local_rotation { 1, 0, 0, 0 };
    Vec3 local_scale { 1.0f };

    Mat4 local_matrix() const;
    Mat4 world_matrix() const;
    Vec3 position() const;
    Quat rotation() const;
    Vec3 euler_angles() const { return euler_from_quat(rotation()); }
    Vec3 local_euler_angles() const { return euler_from_quat(local_rotation); }
    void set_position(Vec3 world);
    void set_rotation(Quat world);
    void set_euler_angles(Vec3 degrees) { set_rotation(quat_from_euler(degrees)); }
    void set_local_euler_angles(Vec3 degrees) { local_rotation = quat_from_euler(degrees); }
    Vec3 forward() const { return engine::forward(rotation()); }
    Vec3 right() const { return engine::right(rotation()); }
    Vec3 up() const { return engine::up(rotation()); }
    void translate(Vec3 world_delta) { set_position(position() + world_delta); }
    void rotate(Vec3 local_degrees) { local_rotation = local_rotation * quat_from_euler(local_degrees); }
    Vec3 transform_point(Vec3 local) const { return Vec3(world_matrix() * Vec4(local, 1)); }

private:
    friend class Object;
    Object* m_owner = nullptr;
};

// A node of a scene: name, tag, activation, transform, children and
// components. Owned by its parent (or its scene); scripts hold Ref<Object>.
// A deep copy of a tree (children and components, not attached to any scene),
// with references inside the tree remapped to the copy.
std::unique_ptr<Object> copy_tree(const Object& source);

// The object at a path of names ("Canvas/panel/play") below a list of roots,
// first match in tree order; objects awaiting destruction are skipped.
Object* find_path_in(const std::vector<std::unique_ptr<Object>>& roots, std::string_view path);

class Object final : public Tracked {
public:
    explicit Object(std::string name = "Object");
    ~Object() override;
    Object(const Object&) = delete;

    const std::string& name() const { return m_name; }
    void set_name(std::string name) { m_name = std::move(name); }
    const std::string& tag() const { return m_tag; }
    void set_tag(std::string tag) { m_tag = std::move(tag); }
    bool compare_tag(std::string_view tag) const { return m_tag == tag; }

    bool active_self() const { return m_active_self; }
    // It and all its ancestors are active, and it lives in a loaded scene.
    bool active_in_hierarchy() const { return m_active_in_hierarchy; }
    // Runs the lifecycle calls of everything it (de)activates before returning.
    void set_active(bool active);

    Transform& transform() { return m_transform; }
    const Transform& transform() const { return m_transform; }

    Object* parent() const { return m_parent; }
    const std::vector<std::unique_ptr<Object>>& children() const { return m_children; }
    int child_count() const { return static_cast<int>(m_children.size()); }
    // Checked: a bad index is a script error.
    Object& child(int index) const;
    // A direct child by name, inactive ones included; nullptr if none.
    Object* find_child(std::string_view name) const;
    // A path of names below this object ("panel/play"); nullptr if none.
    Object* find_path(std::string_view path) const;
    // Re-parents, keeping the world position and rotation.
    void set_parent(Object* parent);
    bool is_descendant_of(const Object& ancestor) const;
    // Names from the root down, joined by '/'.
    std::string path() const;

    const std::vector<std::unique_ptr<Component>>& components() const { return m_components; }
    Component* get_component(const ClassInfo& cls) const;
    template <class T> T* get_component() const;
    template <class T> T* get_component_in_parent() const; // this object first, then its parents
    template <class T> T* get_component_in_children() const; // this object first, then depth first
    template <class T> std::vector<T*> get_components_in_children(bool include_inactive = false) const;

    // Adds a component; on an active object it is created and activated at once.
    template <class T, class... A> T& add_component(A&&... args);
    Component& add_component(std::unique_ptr<Component> c);

    // Adopts a detached tree as the last child; in a loaded scene it joins the
    // scene and, under an active parent, is activated at once.
    Object& add_child(std::unique_ptr<Object> child);

    // Sends a message: every behaviour here with an operation of that name runs it.
    void send(std::string_view operation) const;
    void send(std::string_view operation, const Arg& arg) const;

    World* world() const { return m_world; }
    Scene* scene() const { return m_scene; }
    bool is_destroy_pending() const { return m_destroy_pending; }

private:
    friend class World;
    friend class Transform;

    std::unique_ptr<Object> detach_child(Object& child);
    void attach_tree(World* world, Scene* scene);

    std::string m_name;
    std::string m_tag = "Untagged";
    bool m_active_self = true;
    bool m_active_in_hierarchy = false;
    bool m_destroy_pending = false;
    bool m_keep_on_load = false;
    int m_routines = 0; // routines running on this object
    Transform m_transform;
    Object* m_parent = nullptr;
    World* m_world = nullptr;
    Scene* m_scene = nullptr;
    std::vector<std::unique_ptr<Object>> m_children;
    std::vector<std::unique_ptr<Component>> m_components;
};

// Base of every component, engine components and game behaviours alike.
class Component : public Tracked {
public:
    Component() = default;
    Component(const Component& other);
    ~Component() override;

    Object& object() const { return *m_object; }
    Transform& transform() const { return m_object->transform(); }
    World& world() const;
    const ClassInfo& class_info() const { return *m_class; }
    const std::string& class_name() const;

    bool enabled() const { return m_enabled; }
    bool is_destroyed() const { return m_destroyed; }
    void set_enabled(bool enabled);
    // Enabled, on an object active in the hierarchy.
    bool is_active_and_enabled() const { return m_enabled && m_object && m_object->active_in_hierarchy(); }

    template <class T> T* get_component() const { return m_object->get_component<T>(); }

protected:
    // Engine-side lifecycle hooks; behaviours override the game-facing ones.
    virtual void on_awake() { }
    virtual void on_enable() { }
    virtual void on_disable() { }
    virtual void on_destroy() { }

private:
    friend class World;
    friend class Object;
    friend struct ClassInfo;
    friend class Registry;

    Object* m_object = nullptr;
    const ClassInfo* m_class = nullptr;
    bool m_enabled = true;
    bool m_awoken = false;
    bool m_enable_called = false; // on_enable ran without a matching on_disable
    bool m_destroyed = false;
};

template <class T> T* Object::get_component() const
{
    for (const auto& c : m_components)
        if (auto* t = dynamic_cast<T*>(c.get()); t && !c->m_destroyed)
            return t;
    return nullptr;
}

template <class T> T* Object::get_component_in_parent() const
{
    for (const Object* o = this; o; o = o->m_parent)
        if (T* t = o->get_component<T>())
            return t;
    return nullptr;
}

template <class T> T* Object::get_component_in_children() const
{
    if (T* t = get_component<T>())
        return t;
    for (const auto& c : m_children)
        if (T* t = c->get_component_in_children<T>())
            return t;
    return nullptr;
}

template <class T> std::vector<T*> Object::get_components_in_children(bool include_inactive) const
{
    std::vector<T*> out;
    auto walk = [&](const Object& o, auto&& self) -> void {
        if (!include_inactive && !o.active_in_hierarchy())
            return;
        for (const auto& c : o.m_components)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->m_destroyed)
                out.push_back(t);
        for (const auto& ch : o.m_children)
            self(*ch, self);
    };
    walk(*this, walk);
    return out;
}

} // namespace engine

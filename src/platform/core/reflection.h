// src/platform/core/reflection.h
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <variant>
#include <vector>

#include "platform/core/assert.h"
#include "platform/core/object.h"
#include "platform/core/statics.h"
#include "platform/json/json.h"
#include "platform/json/result.h"

namespace engine {

using content::Node;
class Behaviour;

// The argument of an operation called by name (a button, a timed callback,
// a message, automation).
struct Arg {
    std::variant<std::monostate, int, float, std::string, Ref<Object>> value;

    Arg() = default;
    Arg(int v)
        : value(v)
    {
    }
    Arg(float v)
        : value(v)
    {
    }
    Arg(std::string v)
        : value(std::move(v))
    {
    }
    Arg(const char* v)
        : value(std::string(v))
    {
    }
    Arg(Ref<Object> v)
        : value(v)
    {
    }
    bool empty() const { return value.index() == 0; }
};

enum class ArgKind { None, Int, Float, Text, Object };
const char* arg_kind_name(ArgKind k);

// Where a field value is being read from, for error messages, and how
// references by path are resolved (after every object of the file exists).
class LoadContext {
public:
    virtual ~LoadContext() = default;
    // Assign the object at `path` later; `at` locates errors. A template
    // reference ({"template": "file"}) is resolved through load_template.
    virtual void defer_object(const Node& at, std::function<Result<void>(Object*)> assign) = 0;
    // Formats an error located at a node: "file:line: object path: field: what".
    virtual Error error_at(const Node& at, std::string_view what) const = 0;
};

// What a stored reference points at, written for automation and errors.
std::string describe_ref(const Object* o);

// Maps an object of a copied tree's source to its copy (instantiation).
using RemapFn = std::function<Object*(Object*)>;

enum class FieldKind {
    Bool,
    Int,
    Float,
    Text,
    Vector,
    Quaternion,
    Color,
    Enum,
    ObjectRef,
    ComponentRef,
    List
};

struct FieldInfo {
    std::string name;
    FieldKind kind;
    std::string type_name; // "float", "ref Text", "list of ref Object", ...
    std::function<Result<void>(Component&, const Node&, LoadContext&)> load;
    std::function<Node(const Component&)> save;
    std::function<void(Component&, const RemapFn&)> remap; // empty for non-reference fields
    // Reference fields: the position of the handle at `ref` within this field
    // of `c` (0 for a single reference, the entry's index in a list); nullopt
    // when `ref` is none of its handles. Empty for other fields.
    std::function<std::optional<std::size_t>(const Component& c, const void* ref)> find_ref;
};

struct OpInfo {
    std::string name;
    ArgKind arg;
    // Throws ScriptError for a wrong argument kind.
    std::function<void(Component&, const Arg&)> call;
};

// A problem a class's content check finds in a built component: the field it
// concerns ("" for the component as a whole) and what is wrong.
struct ContentIssue {
    std::string field;
    std::string what;
};

struct ClassInfo {
    std::string name;
    std::type_index type = typeid(void);
    const ClassInfo* base = nullptr;
    bool is_behaviour = false;
    std::function<std::unique_ptr<Component>()> create;
    std::function<std::unique_ptr<Component>(const Component&)> clone;
    std::vector<FieldInfo> fields;
    std::vector<OpInfo> operations;
    // Checks a component as a whole once its file is built and its references
    // resolved (what one field's check cannot see: a table that must match
    // another, a reference that must carry a class). Empty for most classes.
    std::function<void(const Component&, std::vector<ContentIssue>&)> check_content;

    // Searches this class, then its bases.
    const FieldInfo* find_field(std::string_view n) const;
    const OpInfo* find_operation(std::string_view n) const;
    bool is_a(const ClassInfo& other) const;
    // Every field of this class and its bases, bases first.
    std::vector<const FieldInfo*> all_fields() const;
};

// Every registered class, by name and by C++ type. Process-wide; classes are
// added once at start-up from each module's explicit list.
class Registry {
public:
    template <class T> ClassInfo& add(std::string name);
    template <class T, class Base> ClassInfo& add(std::string name);

    const ClassInfo* find(std::string_view name) const;
    const ClassInfo* find(std::type_index type) const;
    template <class T> const ClassInfo& get() const;
    std::vector<const ClassInfo*> classes() const;

    // Builds a component of a class by name; nullptr for an unknown name.
    std::unique_ptr<Component> create(std::string_view name) const;

private:
    // The class already registered under that name (logged), or nullptr.
    ClassInfo* registered(std::string_view name) const;
    ClassInfo& insert(std::unique_ptr<ClassInfo> info);
    std::map<std::string, std::unique_ptr<ClassInfo>, std::less<>> m_by_name;
    std::map<std::type_index, ClassInfo*> m_by_type;
};

Registry& registry();

// The text the error boundary logs for `e`, thrown in a callback of `c`. An
// empty reference that is one of `c`'s reflected fields, or a static, is
// named: "GameStarter.callPanel on Canvas/starter is empty (...)"; anything
// else keeps its own message.
std::string describe_failure(const Component* c, const std::exception& e);

// ---- field codecs: one per C++ field type ---------------------------------

template <class T, class = void> struct FieldCodec; // specialised below

namespace detail {
Result<bool> load_bool(const Node& n, LoadContext& ctx);
Result<int> load_int(const Node& n, LoadContext& ctx);
Result<float> load_float(const Node& n, LoadContext& ctx);
Result<std::string> load_text(const Node& n, LoadContext& ctx);
Result<Vec4> load_vector(const Node& n, LoadContext& ctx, int min_size, int max_size);
Result<Quat> load_quat(const Node& n, LoadContext& ctx);
Result<Color> load_color(const Node& n, LoadContext& ctx);
// Why a number does not fit an int or a float field (naming the range), or
// empty when it fits.
std::string int_range_error(const Node& n);
std::string float_range_error(const Node& n);
Node save_vector(const float* v, int n);
Node save_ref(const Tracked* t);
Object* object_of(Tracked* t);
} // namespace detail

template <> struct FieldCodec<bool> {
    static constexpr FieldKind kind = FieldKind::Bool;
    static std::string name() { return "bool"; }
    static Result<void> load(bool& v, const Node& n, LoadContext& ctx)
    {
        auto r = detail::load_bool(n, ctx);
        if (!r)
            return fail(r.error());
        v = *r;
        return {};
    }
    static Node save(const bool& v) { return Node(v); }
};

template <> struct FieldCodec<int> {
    static constexpr FieldKind kind = FieldKind::Int;
    static std::string name() { return "int"; }
    static Result<void> load(int& v, const Node& n, LoadContext& ctx)
    {
        auto r = detail::load_int(n, ctx);
        if (!r)
            return fail(r.error());
        v = *r;
        return {};
    }
    static Node save(const int& v) { return Node(v); }
};

template <> struct FieldCodec<float> {
    static constexpr FieldKind kind = FieldKind::Float;
    static std::string name() { return "float"; }
    static Result<void> load(float& v, const Node& n, LoadContext& ctx)
    {
        auto r = detail::load_float(n, ctx);
        if (!r)
            return fail(r.error());
        v = *r;
        return {};
    }
    static Node save(const float& v) { return Node(static_cast<double>(v)); }
};

template <> struct FieldCodec<std::string> {
    static constexpr FieldKind kind = FieldKind::Text;
    static std::string name() { return "text"; }
    static Result<void> load(std::string& v, const Node& n, LoadContext& ctx)
    {
        auto r = detail::load_text(n, ctx);
        if (!r)
            return fail(r.error());
        v = std::move(*r);
        return {};
    }
    static Node save(const std::string& v) { return Node(v); }
};

template <int N> struct VecCodec {
    using V = glm::vec<N, float, glm::defaultp>;
    static constexpr FieldKind kind = FieldKind::Vector;
    static std::string name() { return fmt::format("vector{}", N); }
    static Result<void> load(V& v, const Node& n, LoadContext& ctx)
    {
        auto r = detail::load_vector(n, ctx, N, N);
        if (!r)
            return fail(r.error());
        for (int i = 0; i < N; ++i)
            v[i] = (*r)[i];
        return {};
    }
    static Node save(const V& v) { return detail::save_vector(&v[0], N); }
};
template <> struct FieldCodec<Vec2> : VecCodec<2> {
};
template <> struct FieldCodec<Vec3> : VecCodec<3> {
};
template <> struct FieldCodec<Vec4> : VecCodec<4> {
};

// Euler angles [x, y, z] in degrees, or a quaternion {"x":..,"y":..,"z":..,"w":..}.
template <> struct FieldCodec<Quat> {
    static constexpr FieldKind kind = FieldKind::Quaternion;
    static std::string name() { return "rotation"; }
    static Result<void> load(Quat& v, const Node& n, LoadContext& ctx)
    {
        auto r = detail::load_quat(n, ctx);
        if (!r)
            return fail(r.error());
        v = *r;
        return {};
    }
    static Node save(const Quat& v)
    {
        const Vec3 e = euler_from_quat(v);
        return detail::save_vector(&e[0], 3);
    }
};

// "#rrggbb", "#rrggbbaa" or [r, g, b] / [r, g, b, a] in 0..1.
template <> struct FieldCodec<Color> {
    static constexpr FieldKind kind = FieldKind::Color;
    static std::string name() { return "colour"; }
    static Result<void> load(Color& v, const Node& n, LoadContext& ctx)
    {
        auto r = detail::load_color(n, ctx);
        if (!r)
            return fail(r.error());
        v = *r;
        return {};
    }
    static Node save(const Color& c)
    {
        const float f[4] = { c.r, c.g, c.b, c.a };
        return detail::save_vector(f, 4);
    }
};

// A reference to an object: a path from a root of the same file
// ("Canvas/panel/play"), {"template": "templates/bus.json"}, or null.
template <> struct FieldCodec<Ref<Object>> {
    static constexpr FieldKind kind = FieldKind::ObjectRef;
    static std::string name() { return "ref Object"; }
    static Result<void> load(Ref<Object>& v, const Node& n, LoadContext& ctx)
    {
        v.reset();
        if (n.is_null())
            return {};
        Ref<Object>* slot = &v;
        ctx.defer_object(n, [slot](Object* o) -> Result<void> {
            *slot = o;
            return {};
        });
        return {};
    }
    static Node save(const Ref<Object>& v) { return detail::save_ref(v.get()); }
    static void remap(Ref<Object>& v, const RemapFn& f)
    {
        if (Object* o = v.get())
            v = f(o);
    }
    static std::optional<std::size_t> find_ref(const Ref<Object>& v, const void* ref)
    {
        return static_cast<const void*>(&v) == ref ? std::optional<std::size_t>(0) : std::nullopt;
    }
};

const ClassInfo* class_of_type(std::type_index t);

// A reference to a component: the path of its object; the first component
// of the field's class on that object is taken.
template <class T> struct FieldCodec<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
    static constexpr FieldKind kind = FieldKind::ComponentRef;
    static std::string name()
    {
        const ClassInfo* c = class_of_type(typeid(T));
        return "ref " + (c ? c->name : std::string("component"));
    }
    static Result<void> load(Ref<T>& v, const Node& n, LoadContext& ctx)
    {
        v.reset();
        if (n.is_null())
            return {};
        Ref<T>* slot = &v;
        const Node* at = &n;
        LoadContext* c = &ctx;
        ctx.defer_object(n, [slot, at, c](Object* o) -> Result<void> {
            if (!o)
                return {};
            T* t = o->get_component<T>();
            if (!t)
                return fail(
                    c->error_at(*at, fmt::format("object {} has no {}", o->path(), name().substr(4))));
            *slot = t;
            return {};
        });
        return {};
    }
    static Node save(const Ref<T>& v) { return detail::save_ref(v.get()); }
    static void remap(Ref<T>& v, const RemapFn& f)
    {
        if (T* t = v.get()) {
            Object* o = f(&t->object());
            if (o != &t->object()) {
                // The same component position on the copy.
                const auto& src = t->object().components();
                for (std::size_t i = 0; i < src.size(); ++i)
                    if (src[i].get() == t) {
                        v = o && i < o->components().size() ? dynamic_cast<T*>(o->components()[i].get())
                                                            : nullptr;
                        return;
                    }
            }
        }
    }
    static std::optional<std::size_t> find_ref(const Ref<T>& v, const void* ref)
    {
        return static_cast<const void*>(&v) == ref ? std::optional<std::size_t>(0) : std::nullopt;
    }
};

template <class T> struct FieldCodec<List<T>> {
    using E = FieldCodec<T>;
    static constexpr FieldKind kind = FieldKind::List;
    static std::string name() { return "list of " + E::name(); }
    static Result<void> load(List<T>& v, const Node& n, LoadContext& ctx)
    {
        if (!n.is_array())
            return fail(
                ctx.error_at(n, fmt::format("expected a list of {}, found {}", E::name(), n.kind_name())));
        v.clear();
        v.resize(n.items().size()); // sized before deferring: slots stay put
        for (std::size_t i = 0; i < n.items().size(); ++i) {
            const Node& item = n.items()[i];
            if (item.is_null())
                continue; // empty entry
            if (auto r = E::load(v.std::template vector<T>::operator[](i), item, ctx); !r)
                return r;
        }
        return {};
    }
    static Node save(const List<T>& v)
    {
        Node a = Node::array();
        for (const auto& e : v)
            a.push(E::save(e));
        return a;
    }
    static void remap(List<T>& v, const RemapFn& f)
    {
        if constexpr (requires(T & t) { E::remap(t, f); })
            for (auto& e : v)
                E::remap(e, f);
    }
    static std::optional<std::size_t> find_ref(const List<T>& v, const void* ref) requires
        requires(const T& t)
    {
        E::find_ref(t, ref);
    }
    {
        std::size_t i = 0;
        for (const auto& e : v) {
            if (E::find_ref(e, ref))
                return i;
            ++i;
        }
        return std::nullopt;
    }
};

// Enumerations are written by name in content.
template <class E> struct EnumNames {
    std::vector<std::pair<std::string, E>> names;
};

// ---- class builder ----------------------------------------------------------

template <class T> class ClassBuilder {
public:
    explicit ClassBuilder(ClassInfo& info)
        : m_info(info)
    {
    }

    // `check` (optional) vets a loaded value: a non-empty text is the error,
    // reported at the value's place in content ("mass must be > 0").
    template <class M>
    ClassBuilder& field(
        std::string name, M T::*member, std::function<std::string(const std::type_identity_t<M>&)> check = {})
    {
        using C = FieldCodec<M>;
        FieldInfo f;
        f.name = std::move(name);
        f.kind = C::kind;
        f.type_name = C::name();
        f.load = [member, check](Component& c, const Node& n, LoadContext& ctx) -> Result<void> {
            M& slot = static_cast<T&>(c).*member;
            if (!check)
                return C::load(slot, n, ctx);
            // References resolve later into the slot itself; plain values are
            // vetted before they replace the current one.
            constexpr bool in_place = C::kind == FieldKind::ObjectRef || C::kind == FieldKind::ComponentRef
                || C::kind == FieldKind::List;
            if constexpr (in_place) {
                if (auto r = C::load(slot, n, ctx); !r)
                    return r;
                if (std::string e = check(slot); !e.empty())
                    return fail(ctx.error_at(n, e));
            } else {
                M v = slot;
                if (auto r = C::load(v, n, ctx); !r)
                    return r;
                if (std::string e = check(v); !e.empty())
                    return fail(ctx.error_at(n, e));
                slot = std::move(v);
            }
            return {};
        };
        f.save = [member](const Component& c) { return C::save(static_cast<const T&>(c).*member); };
        if constexpr (requires(M & m, const RemapFn& fn) { C::remap(m, fn); })
            f.remap = [member](Component& c, const RemapFn& fn) { C::remap(static_cast<T&>(c).*member, fn); };
        if constexpr (requires(const M& m, const void* p) { C::find_ref(m, p); })
            f.find_ref = [member](const Component& c, const void* ref) {
                return C::find_ref(static_cast<const T&>(c).*member, ref);
            };
        m_info.fields.push_back(std::move(f));
        return *this;
    }

    // A static of the class: shared state that lives for the process. Its
    // launch value, which statics().reset() restores, is the value it holds
    // now (its initialiser, as classes register at start-up) or `launch`.
    template <class M> ClassBuilder& static_field(std::string name, M* ptr)
    {
        return static_field(std::move(name), ptr, *ptr);
    }
    template <class M> ClassBuilder& static_field(std::string name, M* ptr, std::type_identity_t<M> launch)
    {
        using C = FieldCodec<M>;
        Statics::Entry e;
        e.cls = m_info.name;
        e.field = std::move(name);
        e.type_name = C::name();
        e.address = ptr;
        e.get = [ptr] { return C::save(*ptr); };
        e.set = [ptr](const Node& n, LoadContext& ctx) { return C::load(*ptr, n, ctx); };
        e.reset = [ptr, launch = std::move(launch)] { *ptr = launch; };
        if constexpr (requires(const M& m, const void* p) { C::find_ref(m, p); })
            e.find_ref = [ptr](const void* ref) { return C::find_ref(*ptr, ref); };
        statics().add(std::move(e));
        return *this;
    }

    // An enumeration field written by name.
    template <class E>
    ClassBuilder& enumeration(std::string name, E T::*member, std::vector<std::pair<std::string, E>> names)
    {
        FieldInfo f;
        f.name = std::move(name);
        f.kind = FieldKind::Enum;
        std::string all;
        for (const auto& [n, e] : names)
            all += (all.empty() ? "" : "|") + n;
        f.type_name = "one of " + all;
        f.load = [member, names, all](Component& c, const Node& n, LoadContext& ctx) -> Result<void> {
            if (n.is_string())
                for (const auto& [nm, e] : names)
                    if (nm == n.as_string()) {
                        static_cast<T&>(c).*member = e;
                        return {};
                    }
            return fail(ctx.error_at(n, fmt::format("expected one of {}", all)));
        };
        f.save = [member, names](const Component& c) {
            for (const auto& [nm, e] : names)
                if (e == static_cast<const T&>(c).*member)
                    return Node(nm);
            return Node();
        };
        m_info.fields.push_back(std::move(f));
        return *this;
    }

    // A field reached through a getter and a setter (engine components whose
    // setters do work, like a label's text).
    template <class V>
    ClassBuilder& property(std::string name, V (T::*getter)() const, void (T::*setter)(V),
        std::function<std::string(const std::decay_t<V>&)> check = {})
    {
        using C = FieldCodec<std::decay_t<V>>;
        FieldInfo f;
        f.name = std::move(name);
        f.kind = C::kind;
        f.type_name = C::name();
        f.load = [getter, setter, check](Component& c, const Node& n, LoadContext& ctx) -> Result<void> {
            std::decay_t<V> v = (static_cast<T&>(c).*getter)();
            if (auto r = C::load(v, n, ctx); !r)
                return r;
            if (check)
                if (std::string e = check(v); !e.empty())
                    return fail(ctx.error_at(n, e));
            (static_cast<T&>(c).*setter)(v);
            return {};
        };
        f.save = [getter](const Component& c) { return C::save((static_cast<const T&>(c).*getter)()); };
        m_info.fields.push_back(std::move(f));
        return *this;
    }

    // The class's content check (ClassInfo::check_content): each issue it adds
    // is a content error at the component's line in the file that wrote it.
    ClassBuilder& check_content(std::function<void(const T&, std::vector<ContentIssue>&)> fn)
    {
        m_info.check_content = [fn = std::move(fn)](const Component& c, std::vector<ContentIssue>& out) {
            fn(static_cast<const T&>(c), out);
        };
        return *this;
    }

    ClassBuilder& operation(std::string name, void (T::*fn)())
    {
        m_info.operations.push_back(OpInfo {
            std::move(name), ArgKind::None, [fn](Component& c, const Arg&) { (static_cast<T&>(c).*fn)(); } });
        return *this;
    }
    template <class A> ClassBuilder& operation(std::string name, void (T::*fn)(A))
    {
        using D = std::decay_t<A>;
        OpInfo op { std::move(name), ArgKind::None, {} };
        if constexpr (std::is_same_v<D, int>)
            op.arg = ArgKind::Int;
        else if constexpr (std::is_same_v<D, float>)
            op.arg = ArgKind::Float;
        else if constexpr (std::is_same_v<D, std::string>)
            op.arg = ArgKind::Text;
        else if constexpr (std::is_same_v<D, Ref<Object>>)
            op.arg = ArgKind::Object;
        else
            static_assert(
                sizeof(D) == 0, "operations take no argument or one int, float, text or Ref<Object>");
        op.call
            = [fn, n = op.name](Component& c, const Arg& a) { (static_cast<T&>(c).*fn)(convert<D>(a, n)); };
        m_info.operations.push_back(std::move(op));
        return *this;
    }

private:
    template <class D> static D convert(const Arg& a, const std::string& op)
    {
        if constexpr (std::is_same_v<D, Ref<Object>>) {
            if (a.empty())
                return {};
        }
        if (const D* v = std::get_if<D>(&a.value))
            return *v;
        if constexpr (std::is_same_v<D, float>)
            if (const int* i = std::get_if<int>(&a.value))
                return static_cast<float>(*i);
        if constexpr (std::is_same_v<D, int>)
            if (const std::string* s = std::get_if<std::string>(&a.value))
                return parse_int(*s);
        script_error("operation {} given the wrong kind of argument", op);
    }

    ClassInfo& m_info;
};

template <class T> ClassInfo& Registry::add(std::string name)
{
    if (ClassInfo* known = registered(name))
        return *known; // the first registration stays, reflected once
    auto info = std::make_unique<ClassInfo>();
    info->name = std::move(name);
    info->type = typeid(T);
    info->is_behaviour = std::is_base_of_v<Behaviour, T>;
    if constexpr (std::is_default_constructible_v<T>)
        info->create = [] { return std::unique_ptr<Component>(std::make_unique<T>()); };
    if constexpr (std::is_copy_constructible_v<T>)
        info->clone = [](const Component& c) {
            return std::unique_ptr<Component>(std::make_unique<T>(static_cast<const T&>(c)));
        };
    ClassInfo& ref = insert(std::move(info));
    ClassBuilder<T> b(ref);
    if constexpr (requires { T::reflect(b); })
        T::reflect(b);
    return ref;
}

template <class T, class Base> ClassInfo& Registry::add(std::string name)
{
    ClassInfo& info = add<T>(std::move(name));
    info.base = find(typeid(Base));
    return info;
}

template <class T> const ClassInfo& Registry::get() const
{
    const ClassInfo* c = find(typeid(T));
    DA_ASSERT(c);
    return *c;
}

template <class T, class... A> T& Object::add_component(A&&... args)
{
    auto c = std::make_unique<T>(std::forward<A>(args)...);
    T& ref = *c;
    add_component(std::move(c));
    return ref;
}

} // namespace engine

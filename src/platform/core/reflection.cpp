/*
 * Keeps the process-wide table of component classes and turns content nodes into the field values
 * those classes declare. The header's templates fill the registry at start-up, each class after
 * its base, because the base link is looked up by type at that moment and stays null when the base
 * is absent. Lookups then walk that base chain, and loading goes through the detail helpers, which
 * return either a value or an error located at the offending node. The same field table serves
 * error reporting, where describe_failure traces an empty reference back to the field or static
 * that holds it.
 */
#include "platform/core/reflection.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/core/log.h"

namespace engine {

namespace detail {
// Aborts only when NDEBUG is not defined; otherwise it logs and returns, so execution carries on
// past the failed check.
void assert_failed(const char* expr, const char* file, int line)
{
    log::get("core")->critical("invariant broken: {} at {}:{}", expr, file, line);
#ifndef NDEBUG
    std::abort();
#endif
}
} // namespace detail

const char* arg_kind_name(ArgKind k)
{
    switch (k) {
    case ArgKind::None:
        return "none";
    case ArgKind::Int:
        return "int";
    case ArgKind::Float:
        return "float";
    case ArgKind::Text:
        return "text";
    case ArgKind::Object:
        return "object";
    }
    return "?";
}

std::string describe_ref(const Object* o)
{
    return o ? o->path() : std::string("none");
}

// The nearest class wins, so a derived field hides a base field of the same name, though
// all_fields lists both. The pointer aims into the class's vector and holds only while no more
// fields are added.
const FieldInfo* ClassInfo::find_field(std::string_view n) const
{
    for (const ClassInfo* c = this; c; c = c->base)
        for (const auto& f : c->fields)
            if (f.name == n)
                return &f;
    return nullptr;
}

const OpInfo* ClassInfo::find_operation(std::string_view n) const
{
    for (const ClassInfo* c = this; c; c = c->base)
        for (const auto& o : c->operations)
            if (o.name == n)
                return &o;
    return nullptr;
}

// Classes are compared by address, which works because the registry holds one ClassInfo per name.
// A class counts as being itself.
bool ClassInfo::is_a(const ClassInfo& other) const
{
    for (const ClassInfo* c = this; c; c = c->base)
        if (c == &other)
            return true;
    return false;
}

std::vector<const FieldInfo*> ClassInfo::all_fields() const
{
    std::vector<const FieldInfo*> out;
    if (base)
        out = base->all_fields();
    for (const auto& f : fields)
        out.push_back(&f);
    return out;
}

ClassInfo* Registry::registered(std::string_view name) const
{
    auto it = m_by_name.find(name);
    if (it == m_by_name.end())
        return nullptr;
    log::get("core")->warn("class {} registered twice; the first registration stays", name);
    return it->second.get();
}

// The name must be new, which add ensures by calling registered first. With a duplicate, emplace
// would drop the new ClassInfo and leave m_by_type pointing at freed memory.
ClassInfo& Registry::insert(std::unique_ptr<ClassInfo> info)
{
    ClassInfo* raw = info.get();
    m_by_type[raw->type] = raw;
    m_by_name.emplace(raw->name, std::move(info));
    return *raw;
}

const ClassInfo* Registry::find(std::string_view name) const
{
    auto it = m_by_name.find(name);
    return it == m_by_name.end() ? nullptr : it->second.get();
}

// Matches the exact type only; an unregistered subclass does not fall back to its base.
const ClassInfo* Registry::find(std::type_index type) const
{
    auto it = m_by_type.find(type);
    return it == m_by_type.end() ? nullptr : it->second;
}

std::vector<const ClassInfo*> Registry::classes() const
{
    std::vector<const ClassInfo*> out;
    for (const auto& [n, c] : m_by_name)
        out.push_back(c.get());
    return out;
}

std::unique_ptr<Component> Registry::create(std::string_view name) const
{
    const ClassInfo* c = find(name);
    // The factory is empty for a class that has no default constructor, so a known name can give
    // nullptr too.
    if (!c || !c->create)
        return nullptr;
    auto comp = c->create();
    comp->m_class = c;
    return comp;
}

// Works by address: the exception carries the location of the empty handle, and each reference
// field, then each static, is asked whether that handle is one of its own.
std::string describe_failure(const Component* c, const std::exception& e)
{
    const auto* empty = dynamic_cast<const EmptyRefError*>(&e);
    if (!empty)
        return e.what();
    // A list adds the entry's position, so index 2 of a field "doors" reads "doors[2]"; a single
    // reference shows just its name.
    const auto where = [](const std::string& name, std::size_t index, bool list) {
        return list ? fmt::format("{}[{}]", name, index) : name;
    };
    constexpr std::string_view why = "is empty (its target is missing or was destroyed)";
    // Components reach a callback only once attached to their object.
    if (const ClassInfo* cls = c ? registry().find(typeid(*c)) : nullptr)
        for (const FieldInfo* f : cls->all_fields())
            if (f->find_ref)
                if (auto i = f->find_ref(*c, empty->ref()))
                    return fmt::format("{}.{} on {} {}", c->class_name(),
                        where(f->name, *i, f->kind == FieldKind::List), c->object().path(), why);
    // Statics carry no FieldKind, so a list is recognised by the type name that the List codec
    // builds.
    for (const auto& s : statics().entries())
        if (s.find_ref)
            if (auto i = s.find_ref(empty->ref()))
                return fmt::format(
                    "static {}.{} {}", s.cls, where(s.field, *i, s.type_name.starts_with("list of ")), why);
    return e.what();
}

Registry& registry()
{
    static Registry r; // filled once at start-up, read for the whole process
    return r;
}

// Codecs use this to name a reference's type while a field is being registered. A target class not
// yet registered gives nullptr, and the type then reads "ref component".
const ClassInfo* class_of_type(std::type_index t)
{
    return registry().find(t);
}

namespace detail {

Result<bool> load_bool(const Node& n, LoadContext& ctx)
{
    if (!n.is_bool())
        return fail(ctx.error_at(n, fmt::format("expected true or false, found {}", n.kind_name())));
    return n.as_bool();
}

std::string int_range_error(const Node& n)
{
    constexpr auto lo = std::numeric_limits<int>::min();
    constexpr auto hi = std::numeric_limits<int>::max();
    // Integers past int64 parse as floating point: still whole numbers.
    const double d = n.as_number();
    // 3000000000 is caught by the integer test and 1e20 by the floating one. 2.5 is not whole, so
    // it counts as fitting here and load_int turns it down afterwards.
    const bool outside = n.is_int() ? n.as_int() < lo || n.as_int() > hi
                                    : std::isfinite(d) && std::trunc(d) == d && (d < lo || d > hi);
    if (!outside)
        return {};
    // Integers are printed from as_int because a double cannot hold every 64-bit value exactly.
    return fmt::format("{} is outside the whole-number range {}..{}",
        n.is_int() ? std::to_string(n.as_int()) : fmt::format("{}", d), lo, hi);
}

std::string float_range_error(const Node& n)
{
    constexpr double max = std::numeric_limits<float>::max();
    const double d = n.as_number();
    // Phrased as a test for fitting so that NaN, which fails both comparisons, ends up as an error
    // along with the infinities.
    if (d >= -max && d <= max)
        return {};
    return fmt::format("{} is outside the number range -{}..{}", d, max, max);
}

Result<int> load_int(const Node& n, LoadContext& ctx)
{
    if (!n.is_number())
        return fail(ctx.error_at(n, fmt::format("expected a whole number, found {}", n.kind_name())));
    // Runs before the is_int test so that a huge whole number is reported as out of range, not as
    // the wrong kind.
    if (std::string e = int_range_error(n); !e.empty())
        return fail(ctx.error_at(n, e));
    if (!n.is_int())
        return fail(ctx.error_at(n, "expected a whole number, found number"));
    return static_cast<int>(n.as_int());
}

Result<float> load_float(const Node& n, LoadContext& ctx)
{
    if (!n.is_number())
        return fail(ctx.error_at(n, fmt::format("expected a number, found {}", n.kind_name())));
    if (std::string e = float_range_error(n); !e.empty())
        return fail(ctx.error_at(n, e));
    // The range check has to come first, since converting a double beyond float's range is
    // undefined.
    return static_cast<float>(n.as_number());
}

Result<std::string> load_text(const Node& n, LoadContext& ctx)
{
    if (!n.is_string())
        return fail(ctx.error_at(n, fmt::format("expected a text, found {}", n.kind_name())));
    return n.as_string();
}

// max_size may not exceed 4, the room in a Vec4. Entries the list does not supply stay 0.
Result<Vec4> load_vector(const Node& n, LoadContext& ctx, int min_size, int max_size)
{
    const auto what = [&] {
        return min_size == max_size ? fmt::format("a list of {} numbers", min_size)
                                    : fmt::format("a list of {} to {} numbers", min_size, max_size);
    };
    if (!n.is_array())
        return fail(ctx.error_at(n, fmt::format("expected {}, found {}", what(), n.kind_name())));
    const auto& items = n.items();
    if (static_cast<int>(items.size()) < min_size || static_cast<int>(items.size()) > max_size)
        return fail(ctx.error_at(n, fmt::format("expected {}, found {} entries", what(), items.size())));
    Vec4 v(0.0f);
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!items[i].is_number())
            return fail(
                ctx.error_at(items[i], fmt::format("expected {}, found {}", what(), items[i].kind_name())));
        if (std::string e = float_range_error(items[i]); !e.empty())
            return fail(ctx.error_at(items[i], e));
        v[static_cast<int>(i)] = static_cast<float>(items[i].as_number());
    }
    return v;
}

Result<Quat> load_quat(const Node& n, LoadContext& ctx)
{
    if (n.is_object()) {
        float q[4] = { 0, 0, 0, 1 };
        const char* keys[4] = { "x", "y", "z", "w" };
        for (int i = 0; i < 4; ++i) {
            const Node* k = n.find(keys[i]);
            if (!k || !k->is_number())
                return fail(ctx.error_at(n, "a quaternion needs numbers x, y, z and w"));
            if (std::string e = float_range_error(*k); !e.empty())
                return fail(ctx.error_at(*k, e));
            q[i] = static_cast<float>(k->as_number());
        }
        // The constructor is given w first, while q is filled in the order x, y, z, w.
        Quat r(q[3], q[0], q[1], q[2]);
        // Normalising divides by the length, so it must be neither near zero nor infinite.
        // Components of 1e20 each fit a float, but their squares overflow.
        if (!(glm::length(r) >= 1e-6f && std::isfinite(glm::length(r))))
            return fail(ctx.error_at(n, "a quaternion of zero length"));
        return glm::normalize(r);
    }
    auto v = load_vector(n, ctx, 3, 3);
    if (!v)
        return fail(v.error());
    return quat_from_euler(Vec3(*v));
}

Result<Color> load_color(const Node& n, LoadContext& ctx)
{
    if (n.is_string()) {
        const std::string& s = n.as_string();
        unsigned rgba[4] = { 0, 0, 0, 255 };
        // sscanf alone is too lenient, as %2x also takes leading blanks and signs, so the last
        // test insists on hex digits after the '#'. The length test comes first so that the alpha
        // pair at offset 7 exists when it is read. "#ff8000" gives 255, 128, 0 with alpha left at
        // 255, which becomes 1, 0.502, 0, 1.
        const bool ok = (s.size() == 7 || s.size() == 9) && s[0] == '#'
            && std::sscanf(s.c_str() + 1, "%2x%2x%2x", &rgba[0], &rgba[1], &rgba[2]) == 3
            && (s.size() == 7 || std::sscanf(s.c_str() + 7, "%2x", &rgba[3]) == 1)
            && s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
        if (!ok)
            return fail(ctx.error_at(n, fmt::format("\"{}\" is not a colour (#rrggbb or #rrggbbaa)", s)));
        const auto c = [&](int i) { return static_cast<float>(rgba[i]) / 255.0f; };
        return Color { c(0), c(1), c(2), c(3) };
    }
    auto v = load_vector(n, ctx, 3, 4);
    if (!v)
        return fail(v.error());
    // With three numbers the fourth slot holds 0, which passes the range check below, so the count
    // decides whether alpha is read or set to 1.
    const bool has_alpha = n.items().size() == 4;
    for (int i = 0; i < 4; ++i)
        if ((*v)[i] < 0.0f || (*v)[i] > 1.0f)
            return fail(ctx.error_at(n, "colour components must be within 0..1"));
    return Color { (*v)[0], (*v)[1], (*v)[2], has_alpha ? (*v)[3] : 1.0f };
}

Node save_vector(const float* v, int n)
{
    Node a = Node::array();
    for (int i = 0; i < n; ++i)
        a.push(Node(static_cast<double>(v[i])));
    return a;
}

// A component resolves to the object it sits on. A null pointer passes through both casts and
// gives nullptr.
Object* object_of(Tracked* t)
{
    if (auto* o = dynamic_cast<Object*>(t))
        return o;
    if (auto* c = dynamic_cast<Component*>(t))
        return &c->object();
    return nullptr;
}

Node save_ref(const Tracked* t)
{
    // Null is handled here because describe_ref would write the text "none", which would read back
    // as a path.
    if (!t)
        return Node();
    return Node(describe_ref(object_of(const_cast<Tracked*>(t))));
}

} // namespace detail
} // namespace engine

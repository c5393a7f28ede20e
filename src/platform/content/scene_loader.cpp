/*
 * Turns JSON scene and template files under one content root into object trees, and checks them.
 * ContentLibrary reads the scene list, runs one FileBuilder per file build and caches the
 * templates it has built. FileBuilder works from the top down: a template instance is a copy of
 * the cached tree, into which the instance's parameters and then its overrides are loaded.
 * References are collected in FileContext meanwhile and resolved once the whole tree stands; the
 * classes' content checks follow. Errors pile up per file instead of stopping at the first, and
 * model errors go in a separate list that does not fail the load.
 */
#include "platform/content/scene_loader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "platform/core/log.h"
#include "platform/model/components.h"

namespace engine::content {

// What a template parameter takes.
enum class ParamKind { Number, Text, Object };

namespace {

// Cap on the error lines joined() puts in one message; the rest are only counted.
constexpr std::size_t kMaxReported = 20;

const char* describe(ParamKind k)
{
    switch (k) {
    case ParamKind::Number:
        return "a number";
    case ParamKind::Text:
        return "a text";
    case ParamKind::Object:
        return "an object reference";
    }
    return "?";
}

std::optional<ParamKind> param_kind(const Node& n)
{
    if (n.as_string() == "number")
        return ParamKind::Number;
    if (n.as_string() == "text")
        return ParamKind::Text;
    if (n.as_string() == "object")
        return ParamKind::Object;
    return std::nullopt;
}

// Whether a bound value is of the parameter's kind. An object reference is a
// path, a template reference or null, as in any reference field.
bool fits(ParamKind k, const Node& v)
{
    switch (k) {
    case ParamKind::Number:
        return v.is_number();
    case ParamKind::Text:
        return v.is_string();
    case ParamKind::Object:
        return v.is_string() || v.is_null() || (v.is_object() && v.find("template"));
    }
    return false;
}

// {"param": "name"} in a template's field value.
bool is_param_use(const Node& n)
{
    return n.is_object() && n.find("param") != nullptr;
}

// Searches the whole value, so a use nested in a list or member counts too. load_value loads a
// value without one straight away and turns a value with one into a slot.
bool has_param_use(const Node& n)
{
    if (is_param_use(n))
        return true;
    for (const Node& i : n.items())
        if (has_param_use(i))
            return true;
    for (const auto& [k, v] : n.members())
        if (has_param_use(v))
            return true;
    return false;
}

// Calls f on every parameter use in a tree, in place.
template <class F> void for_each_use(Node& n, F&& f)
{
    // The callback may replace the node it gets, so the walk stops here and does not enter what
    // was put there.
    if (is_param_use(n)) {
        f(n);
        return;
    }
    for (std::size_t i = 0; Node* c = n.item_at(i); ++i)
        for_each_use(*c, f);
    for (std::size_t i = 0; Node* c = n.member_at(i); ++i)
        for_each_use(*c, f);
}

template <class F> void for_each_node(const Node& n, F&& f)
{
    f(n);
    for (const Node& i : n.items())
        for_each_node(i, f);
    for (const auto& [k, v] : n.members())
        for_each_node(v, f);
}

// Where an object sits below a root, as child indices; a copy of the tree
// has its counterpart at the same place.
std::vector<std::size_t> index_path(const Object& o)
{
    // Climbs from the object to the root, so the indices come out backwards and are reversed at
    // the end. The first child of the root's second child gives 0, 1 on the way up and {1, 0} as
    // the result; the root itself gives an empty path.
    std::vector<std::size_t> path;
    for (const Object* at = &o; at->parent(); at = at->parent()) {
        const auto& siblings = at->parent()->children();
        for (std::size_t i = 0; i < siblings.size(); ++i)
            if (siblings[i].get() == at)
                path.push_back(i);
    }
    std::reverse(path.begin(), path.end());
    return path;
}

// Walks the indices from index_path down another tree and returns null when one is out of range.
// An empty path gives the root.
Object* follow(Object& root, const std::vector<std::size_t>& path)
{
    Object* at = &root;
    for (std::size_t i : path) {
        if (i >= at->children().size())
            return nullptr;
        at = at->children()[i].get();
    }
    return at;
}

// Which of its class's components on its object a component is (0 = first).
std::size_t nth_of_class(const Object& o, const Component& c)
{
    std::size_t n = 0;
    for (const auto& other : o.components()) {
        if (other.get() == &c)
            break;
        if (other->class_name() == c.class_name())
            ++n;
    }
    return n;
}

Component* nth_component(const Object& o, std::string_view cls, std::size_t nth)
{
    // nth goes down only at components of the class, because && skips the second test for others.
    // With nth = 1 the first match lowers it to 0 and the second match is returned.
    for (const auto& c : o.components())
        if (c->class_name() == cls && nth-- == 0)
            return c.get();
    return nullptr;
}

std::string join_path(const std::string& parent, const std::string& name)
{
    return parent.empty() ? name : parent + "/" + name;
}

// Keys outside these sets are reported as unknown. A new object key needs both an entry here and
// code in build_object that reads it; the placement keys are shared with overrides, which accept
// the same three on an object inside a copy.
const std::set<std::string, std::less<>> kPlacementKeys = { "position", "rotation", "scale" };
const std::set<std::string, std::less<>> kObjectKeys = { "name", "tag", "active", "position", "rotation",
    "scale", "components", "children", "template", "params", "overrides" };
const std::set<std::string, std::less<>> kOverrideKeys = { "object", "component", "field", "value" };

// Collects every error of one file and the references to resolve once all of
// its objects exist.
class FileContext final : public LoadContext {
public:
    // A reference waiting for resolve(). The node is held by address, so it must stay alive until
    // then: it lies in the parsed document or in kept_values. Path and field are copied because
    // the context has moved on to other objects by the time an error may be reported.
    struct Deferred {
        const Node* at;
        std::string object_path;
        std::string field;
        std::function<Result<void>(Object*)> assign;
    };

    explicit FileContext(std::string file)
        : m_file(std::move(file))
    {
    }

    void defer_object(const Node& at, std::function<Result<void>(Object*)> assign) override
    {
        if (placeholders.count(&at))
            return;
        deferred.push_back(Deferred { &at, object_path, field, std::move(assign) });
    }

    // Builds "file:line: object: field: what" from the place the builder is at, leaving out an
    // empty object or field. Callers therefore have to set object_path and field before loading or
    // reporting, and clear what no longer applies.
    Error error_at(const Node& at, std::string_view what) const override
    {
        std::string where = fmt::format("{}:{}", m_file, at.line());
        if (!object_path.empty())
            where += ": " + object_path;
        if (!field.empty())
            where += ": " + field;
        Error e { one_line(fmt::format("{}: {}", where, what)) };
        // Loaders hand back only an Error, without its node, so the message text is remembered
        // here and add() and add_model() drop an error with that text. The set is mutable because
        // this method is const.
        if (placeholders.count(&at))
            m_quiet.insert(e.message);
        return e;
    }

    // Errors found at a placeholder say nothing about the template: its
    // instances check the real values.
    void add(Error e)
    {
        if (!m_quiet.count(e.message))
            errors.push_back(std::move(e.message));
    }
    // A model that does not load or lacks a node a path names: an error for
    // validate, a logged one (and a placeholder) in a running game.
    void add_model(Error e)
    {
        if (!m_quiet.count(e.message))
            model_errors.push_back(std::move(e.message));
    }
    void add_at(const Node& at, std::string_view what) { add(error_at(at, what)); }

    const std::string& file() const { return m_file; }

    std::string object_path;
    std::string field;
    std::vector<std::string> errors;
    std::vector<std::string> model_errors;
    std::vector<Deferred> deferred;
    // Values that stand in for parameters while a template is built on its
    // own: no reference resolves from them and no error is reported at them.
    std::unordered_set<const Node*> placeholders;
    // Field values built while loading (a template's with placeholders, a
    // copy's with parameter values) and the contexts they were loaded
    // through: deferred references point into them until the file is done.
    std::vector<std::unique_ptr<Node>> kept_values;
    std::vector<std::unique_ptr<LoadContext>> kept_contexts;

private:
    std::string m_file;
    mutable std::unordered_set<std::string> m_quiet;
};

} // namespace

// A template file once built: its root, the parameters it declares and the
// fields they set, loaded again into each copy with the instance's values.
struct ContentLibrary::Template {
    // A field to load again in each copy. It is addressed by position rather than by pointer,
    // because the component it was found on belongs to the template's own tree and each instance
    // has a separate copy.
    struct Slot {
        std::vector<std::size_t> object; // child indices from the root
        std::string component; // class name
        std::size_t nth; // which component of that class on the object
        const FieldInfo* field;
        Node value; // as written, with {"param": name} in places
    };

    std::string file;
    std::vector<std::unique_ptr<Object>> roots; // exactly one
    std::map<std::string, ParamKind, std::less<>> params;
    std::vector<Slot> slots;
    std::vector<std::string> model_errors; // see FileContext::add_model
};

struct ContentLibrary::Built {
    std::vector<std::unique_ptr<Object>> roots;
    std::map<std::string, ParamKind, std::less<>> params;
    std::vector<Template::Slot> slots;
    std::vector<std::string> errors;
    std::vector<std::string> model_errors; // see FileContext::add_model
    // Set when the path is outside the content folder or the file cannot be read, not when its
    // text does not parse; errors then has exactly one entry.
    bool unreadable = false; // errors holds why
};

namespace {

// Loads a template's field into one copy with an instance's parameter values
// in place. The values belong to the host file: their references resolve
// there once it is built, and their errors name its lines. The rest belongs
// to the template: its references resolve into the copy at once.
class CopyContext final : public LoadContext {
public:
    using TemplateRef = std::function<Result<Object*>(const Node&)>;

    CopyContext(FileContext& host, const ContentLibrary::Template& source, Object& copy,
        std::unordered_map<const Node*, std::string> host_nodes, TemplateRef template_ref)
        : m_host(host)
        , m_source(source)
        , m_copy(copy)
        , m_host_nodes(std::move(host_nodes))
        , m_template_ref(std::move(template_ref))
    {
    }

    void defer_object(const Node& at, std::function<Result<void>(Object*)> assign) override
    {
        // A reference that came in with a parameter names something in the host file, which may
        // not be built yet, so it joins the host's queue.
        if (m_host_nodes.count(&at)) {
            m_host.defer_object(at, std::move(assign));
            return;
        }
        Object* target = nullptr;
        // The path is looked up in the template's own tree and then followed by index into the
        // copy. Searching the copy by name would miss when the instance has renamed its root: if
        // "Bus/Door" is found in the source at {1}, child 1 of a copy named "Bus2" is the same
        // object.
        if (at.is_string()) {
            if (Object* in_source = find_path_in(m_source.roots, at.as_string()))
                target = follow(m_copy, index_path(*in_source));
            if (!target) {
                m_host.add(error_at(at, fmt::format("no object at path '{}' in this file", at.as_string())));
                return;
            }
        } else {
            auto r = m_template_ref(at);
            if (!r) {
                m_host.add(error_at(at, r.error().message));
                return;
            }
            target = *r;
        }
        // The copy already has the objects the template had, so the reference can be set now
        // instead of waiting for the host's resolve().
        if (auto r = assign(target); !r)
            m_host.add(r.error());
    }

    Error error_at(const Node& at, std::string_view what) const override
    {
        // An instance's value is blamed on the host file's line, with the parameter's name added.
        // Anything else is blamed on the template file's line, but with the host's object and
        // field, so the message shows both the template line and the copy in which it failed.
        if (auto it = m_host_nodes.find(&at); it != m_host_nodes.end())
            return m_host.error_at(at, fmt::format("{} (parameter '{}')", what, it->second));
        return Error { one_line(fmt::format(
            "{}:{}: {}: {}: {}", m_source.file, at.line(), m_host.object_path, m_host.field, what)) };
    }

private:
    FileContext& m_host;
    const ContentLibrary::Template& m_source;
    Object& m_copy;
    std::unordered_map<const Node*, std::string> m_host_nodes; // value node -> parameter name
    TemplateRef m_template_ref;
};

} // namespace

// Builds the objects of one file: plain objects, template copies with their
// parameters and overrides, components and their fields.
class ContentLibrary::FileBuilder {
public:
    FileBuilder(ContentLibrary& lib, std::string file, bool is_template)
        : m_lib(lib)
        , m_ctx(std::move(file))
        , m_is_template(is_template)
    {
    }

    // Parameters are declared before the object is built, since load_value looks them up.
    // References resolve after the whole tree exists, content checks come after that so that they
    // see the references set, and slots are taken last, when each object has its final parent.
    Built build(const Node& doc)
    {
        Built out;
        if (m_is_template) {
            if (const Node* params = doc.find("params"))
                declare_params(*params);
            if (const Node* root = doc.find("object")) {
                if (auto o = build_object(*root, ""))
                    out.roots.push_back(std::move(o));
            } else {
                m_ctx.add_at(doc, "a template file holds {\"object\": {...}}");
            }
        } else {
            const Node* objects = doc.find("objects");
            if (!objects || !objects->is_array()) {
                m_ctx.add_at(doc, "a scene file holds {\"objects\": [...]}");
            } else {
                for (const Node& on : objects->items())
                    if (auto o = build_object(on, ""))
                        out.roots.push_back(std::move(o));
            }
        }
        for (const auto& [key, value] : doc.members())
            if (m_is_template ? key != "object" && key != "params" : key != "objects") {
                m_ctx.object_path.clear();
                m_ctx.field.clear();
                m_ctx.add_at(value, fmt::format("unknown key '{}'", key));
            }
        m_ctx.object_path.clear();
        m_ctx.field = "params";
        // m_used_params is filled by load_value, so this can only run after the objects are built.
        for (const auto& [name, at] : m_param_lines)
            if (!m_used_params.count(name))
                m_ctx.add_at(*at, fmt::format("parameter '{}' is declared but no field uses it", name));

        resolve(out.roots);
        // A template with parameters holds stand-ins until an instance gives
        // values: its copies are checked where they are made.
        if (!m_is_template || m_params.empty())
            for (const auto& root : out.roots)
                check_content(*root);

        // Turns the builder's pointers into positions. An object is attached to its parent only
        // after it is built, so a path taken earlier, in load_value, would start at a detached
        // object and come out too short.
        for (auto& s : m_slots)
            out.slots.push_back(Template::Slot { index_path(*s.object), s.component->class_name(),
                nth_of_class(*s.object, *s.component), s.field, std::move(s.value) });
        out.params = m_params;
        out.errors = std::move(m_ctx.errors);
        out.model_errors = std::move(m_ctx.model_errors);
        return out;
    }

private:
    // A slot while the file is still being built. The pointers stay good because objects and
    // components are held through smart pointers and do not move when they are attached.
    struct PendingSlot {
        Object* object;
        Component* component;
        const FieldInfo* field;
        Node value;
    };

    void declare_params(const Node& params)
    {
        m_ctx.field = "params";
        if (!params.is_object()) {
            m_ctx.add_at(
                params, "\"params\" maps each parameter's name to \"number\", \"text\" or \"object\"");
            return;
        }
        for (const auto& [name, kind] : params.members()) {
            const auto k = param_kind(kind);
            if (name.empty() || !k) {
                m_ctx.add_at(kind,
                    fmt::format("parameter '{}': a parameter is \"number\", \"text\" or \"object\"", name));
                continue;
            }
            m_params.emplace(name, *k);
            m_param_lines.emplace(name, &kind);
        }
        m_ctx.field.clear();
    }

    // Builds one object and everything below it, and returns null only when there is nothing to
    // build on: no JSON object, a template name that is not text, or a template that does not
    // load. Other mistakes are reported and building goes on, so one pass finds as many errors as
    // it can.
    std::unique_ptr<Object> build_object(const Node& n, const std::string& parent_path)
    {
        m_ctx.field.clear();
        m_ctx.object_path = parent_path;
        if (!n.is_object()) {
            m_ctx.add_at(n, fmt::format("expected an object, found {}", n.kind_name()));
            return nullptr;
        }
        const Node* name = n.find("name");
        const Node* tmpl = n.find("template");
        const Template* source = nullptr;
        std::unique_ptr<Object> obj;
        if (tmpl) {
            m_ctx.field = "template";
            if (name && name->is_string())
                m_ctx.object_path = join_path(parent_path, name->as_string());
            if (!tmpl->is_string()) {
                m_ctx.add_at(*tmpl, "\"template\" takes a file path");
                return nullptr;
            }
            auto t = m_lib.load_template_file(tmpl->as_string());
            if (!t) {
                m_ctx.add_at(*tmpl, t.error().message);
                return nullptr;
            }
            source = *t;
            obj = copy_tree(*source->roots.front()); // detached: nothing runs until the scene loads
            m_ctx.field.clear();
        } else {
            obj = std::make_unique<Object>("");
        }
        // A name is optional for an instance, which otherwise keeps the name of the template's
        // root. A '/' is refused because paths are split at it.
        if (name) {
            if (!name->is_string() || name->as_string().empty()
                || name->as_string().find('/') != std::string::npos)
                m_ctx.add_at(*name, "an object name is a non-empty text without '/'");
            else
                obj->set_name(name->as_string());
        } else if (!tmpl) {
            m_ctx.add_at(n, "an object needs a \"name\"");
        }
        const std::string path = join_path(parent_path, obj->name());
        m_ctx.object_path = path;
        // report() uses this to find a line for an issue: a component that came from a template is
        // blamed on the nearest object recorded here.
        m_object_nodes.emplace(obj.get(), &n);

        // Placement, tag and active are set before the parameters and overrides below, so an
        // override of the copy's root has the last word: an instance with position [1,0,0] and an
        // override of "position" to [2,0,0] without an "object" ends at [2,0,0]. The remaining
        // known keys are read before or after this loop.
        for (const auto& [key, value] : n.members()) {
            if (!kObjectKeys.count(key)) {
                m_ctx.add_at(value, fmt::format("unknown object key '{}'", key));
                continue;
            }
            m_ctx.field = key;
            if (key == "tag") {
                if (value.is_string())
                    obj->set_tag(value.as_string());
                else
                    m_ctx.add_at(value, "a tag is a text");
            } else if (key == "active") {
                if (value.is_bool())
                    obj->set_active(value.as_bool());
                else
                    m_ctx.add_at(value, "expected true or false");
            } else if (kPlacementKeys.count(key)) {
                load_placement(*obj, key, value);
            } else if ((key == "params" || key == "overrides") && !source) {
                m_ctx.add_at(value, fmt::format("\"{}\" belongs to a template instance", key));
            }
        }
        m_ctx.field.clear();

        // The copy still has just the template's objects and components here. Slot indices rely on
        // that, and overrides can reach only what the template brought, not the components and
        // children written at the instance.
        if (source) {
            // Parameters first: an override of the same field wins.
            fill_params(*source, n, *obj, parent_path);
            if (const Node* overrides = n.find("overrides"))
                apply_overrides(*source, *overrides, *obj, parent_path);
            m_ctx.object_path = path;
            m_ctx.field.clear();
        }

        if (const Node* comps = n.find("components")) {
            if (!comps->is_array())
                m_ctx.add_at(*comps, "\"components\" is a list");
            else
                for (const Node& cn : comps->items())
                    build_component(*obj, cn, path);
        }
        // Runs after parameters, overrides and components, any of which can name the model file.
        place_models(*obj, n, path);
        if (const Node* children = n.find("children")) {
            m_ctx.field.clear();
            if (!children->is_array())
                m_ctx.add_at(*children, "\"children\" is a list");
            else
                for (const Node& cn : children->items())
                    if (auto child = build_object(cn, path))
                        obj->add_child(std::move(child));
        }
        return obj;
    }

    // Adds a component of the class that "type" names and loads its fields. A bad field or value
    // is reported and the remaining fields are still loaded. place_model calls this too, with a
    // node made in memory for a collider.
    void build_component(Object& obj, const Node& cn, const std::string& path)
    {
        m_ctx.object_path = path;
        m_ctx.field.clear();
        const Node* type = cn.find("type");
        if (!cn.is_object() || !type || !type->is_string()) {
            m_ctx.add_at(cn, "a component needs a \"type\"");
            return;
        }
        auto made = registry().create(type->as_string());
        if (!made) {
            m_ctx.field = "type";
            m_ctx.add_at(*type, fmt::format("unknown class '{}'", type->as_string()));
            return;
        }
        Component& comp = obj.add_component(std::move(made));
        m_component_nodes.emplace(&comp, &cn);
        const ClassInfo& cls = comp.class_info();
        for (const auto& [key, value] : cn.members()) {
            if (key == "type")
                continue;
            m_ctx.field = cls.name + "." + key;
            if (key == "enabled") {
                if (value.is_bool())
                    comp.set_enabled(value.as_bool());
                else
                    m_ctx.add_at(value, "expected true or false");
                continue;
            }
            const FieldInfo* f = cls.find_field(key);
            if (!f) {
                m_ctx.add_at(value, fmt::format("class {} has no field '{}'", cls.name, key));
                continue;
            }
            load_value(obj, comp, *f, value);
        }
    }

    // One field value. A value that uses this template's parameters is
    // checked with placeholders in their place and kept, to be loaded again
    // into each copy with the instance's values.
    void load_value(Object& obj, Component& comp, const FieldInfo& f, const Node& value)
    {
        if (!has_param_use(value)) {
            if (auto r = f.load(comp, value, m_ctx); !r)
                m_ctx.add(r.error());
            return;
        }
        // The copy lives on the heap because placeholders and deferred references hold addresses
        // of nodes inside it; the original in the document stays as written, for the slot.
        auto held = std::make_unique<Node>(value);
        bool ok = true;
        // Each use is checked, not just the first, so [{"param": "x"}, {"param": "y"}] with both
        // names undeclared gives two errors. Any bad use then keeps the field from being loaded.
        for_each_use(*held, [&](Node& use) {
            const Node* name = use.find("param");
            if (use.members().size() != 1 || !name->is_string()) {
                m_ctx.add_at(use, "a parameter is used as {\"param\": \"name\"}");
                ok = false;
                return;
            }
            if (!m_is_template) {
                m_ctx.add_at(use, "parameters are used in template files only");
                ok = false;
                return;
            }
            const auto it = m_params.find(name->as_string());
            if (it == m_params.end()) {
                m_ctx.add_at(
                    use, fmt::format("no parameter '{}' is declared in \"params\"", name->as_string()));
                ok = false;
                return;
            }
            m_used_params.insert(it->first);
            // Overwrites the node that name points into, so name must not be read after this. A
            // number parameter becomes 0 and the other kinds a text, since an object reference can
            // be written as a path.
            use = it->second == ParamKind::Number ? Node(0) : Node("");
            m_ctx.placeholders.insert(&use);
        });
        if (!ok)
            return;
        if (auto r = f.load(comp, *held, m_ctx); !r)
            m_ctx.add(r.error());
        // Also reached from apply_overrides, which lets a template hand its own parameter on to a
        // field inside a nested copy: the slot then points at the nested copy's component.
        m_slots.push_back(PendingSlot { &obj, &comp, &f, value });
        m_ctx.kept_values.push_back(std::move(held));
    }

    // Checks an instance's "params" against what the template declares and
    // loads each field that uses them into the copy.
    void fill_params(const Template& source, const Node& n, Object& copy, const std::string& parent_path)
    {
        const Node* given = n.find("params");
        // Only accepted values get in, and slots are loaded only when each declared parameter is
        // in here, so values.at() below always finds its name.
        std::map<std::string, const Node*, std::less<>> values;
        bool ok = true;
        m_ctx.field = "params";
        if (given && !given->is_object()) {
            m_ctx.add_at(*given, "\"params\" maps each parameter's name to its value");
            return;
        }
        if (given) {
            for (const auto& [name, value] : given->members()) {
                const auto it = source.params.find(name);
                if (it == source.params.end()) {
                    m_ctx.add_at(value, fmt::format("{} has no parameter '{}'", source.file, name));
                    ok = false;
                } else if (is_param_use(value)) {
                    m_ctx.add_at(value,
                        fmt::format("parameter '{}': a parameter does not pass on to a copy's parameters; "
                                    "set the field through \"overrides\"",
                            name));
                    ok = false;
                } else if (!fits(it->second, value)) {
                    m_ctx.add_at(value,
                        fmt::format("parameter '{}' takes {}, found {}", name, describe(it->second),
                            value.kind_name()));
                    ok = false;
                } else {
                    values.emplace(name, &value);
                }
            }
        }
        // Looks in the given object, not in values, so a parameter with a value of the wrong kind
        // is not also reported as missing. There are no defaults: each declared parameter must be
        // given.
        for (const auto& [name, kind] : source.params)
            if (!given || !given->find(name)) {
                m_ctx.add_at(given ? *given : n,
                    fmt::format("{} needs parameter '{}' ({})", source.file, name, describe(kind)));
                ok = false;
            }
        m_ctx.field.clear();
        if (!ok)
            return;

        for (const auto& slot : source.slots) {
            Object* target = follow(copy, slot.object);
            Component* comp = target ? nth_component(*target, slot.component, slot.nth) : nullptr;
            if (!comp) {
                DA_ASSERT(comp); // a copy has every object and component of its source
                continue;
            }
            // The copy has no parent yet, so target->path() begins at the copy and the parent's
            // path goes in front.
            m_ctx.object_path = join_path(parent_path, target->path());
            m_ctx.field = slot.component + "." + slot.field->name;
            auto held = std::make_unique<Node>(slot.value);
            std::unordered_map<const Node*, std::string> host_nodes;
            for_each_use(*held, [&](Node& use) {
                // The name is copied as text because the next line replaces the node it is stored
                // in.
                const std::string name = use.find("param")->as_string();
                use = *values.at(name);
                // Marks each node of the value, so that a reference or an error at an inner node,
                // such as the file name in {"template": "..."}, also counts as the host's. The
                // addresses are taken after the value is copied into place, as these are the nodes
                // the loader will see.
                for_each_node(use, [&](const Node& v) { host_nodes.emplace(&v, name); });
            });
            auto cc = std::make_unique<CopyContext>(m_ctx, source, copy, std::move(host_nodes),
                [this](const Node& at) { return template_ref(at); });
            if (auto r = slot.field->load(*comp, *held, *cc); !r)
                m_ctx.add(r.error());
            m_ctx.kept_values.push_back(std::move(held));
            m_ctx.kept_contexts.push_back(std::move(cc));
        }
    }

    // An object's "position", "scale" or "rotation", written at the object or
    // by an override of a copy.
    void load_placement(Object& obj, std::string_view key, const Node& value)
    {
        // A value that does not load is reported and leaves the transform as it was. Whatever is
        // neither "rotation" nor "position" is taken as the scale, so callers must pass only the
        // three placement keys.
        if (key == "rotation") {
            Quat q;
            if (auto r = FieldCodec<Quat>::load(q, value, m_ctx); !r)
                m_ctx.add(r.error());
            else
                obj.transform().local_rotation = q;
            return;
        }
        Vec3 v;
        if (auto r = FieldCodec<Vec3>::load(v, value, m_ctx); !r)
            m_ctx.add(r.error());
        else if (key == "position")
            obj.transform().local_position = v;
        else
            obj.transform().local_scale = v;
    }

    // "overrides": [{"object": "Body", "component": "MeshRenderer", "field":
    // "color", "value": "#d62828"}]: a field of a component inside the copy.
    void apply_overrides(
        const Template& source, const Node& overrides, Object& copy, const std::string& parent_path)
    {
        const std::string root_path = join_path(parent_path, copy.name());
        if (!overrides.is_array()) {
            m_ctx.object_path = root_path;
            m_ctx.field = "overrides";
            m_ctx.add_at(overrides, "\"overrides\" is a list");
            return;
        }
        for (const Node& o : overrides.items()) {
            // Errors about an entry are placed at the copy's root until its target object is
            // known.
            m_ctx.object_path = root_path;
            m_ctx.field = "overrides";
            if (!o.is_object()) {
                m_ctx.add_at(o,
                    "an override is {\"object\": path, \"component\": class, \"field\": name, \"value\": "
                    "...}");
                continue;
            }
            bool ok = true;
            for (const auto& [key, value] : o.members())
                if (!kOverrideKeys.count(key)) {
                    m_ctx.add_at(value, fmt::format("unknown override key '{}'", key));
                    ok = false;
                }
            const Node* at = o.find("object");
            const Node* comp_name = o.find("component");
            const Node* field_name = o.find("field");
            const Node* value = o.find("value");
            if (at && !at->is_string()) {
                m_ctx.add_at(*at, "an override's \"object\" is a path inside the copy");
                ok = false;
            }
            // Without a component, the field is the object's own placement
            // or whether it is active.
            const bool placement = !comp_name && field_name && field_name->is_string()
                && (kPlacementKeys.count(field_name->as_string()) || field_name->as_string() == "active");
            if ((!placement && (!comp_name || !comp_name->is_string())) || !field_name
                || !field_name->is_string() || !value) {
                m_ctx.add_at(o,
                    "an override needs a \"component\", a \"field\" and a \"value\" (or, for the object's "
                    "placement, a \"field\" \"position\", \"rotation\", \"scale\" or \"active\" and a "
                    "\"value\")");
                ok = false;
            }
            if (!ok)
                continue;
            // No "object", or an empty one, means the copy's root. A null target can therefore
            // only come from a path that was given, which is why the error below can use at.
            Object* target = at && !at->as_string().empty() ? copy.find_path(at->as_string()) : &copy;
            if (!target) {
                m_ctx.add_at(
                    *at, fmt::format("no object '{}' in the copy of {}", at->as_string(), source.file));
                continue;
            }
            m_ctx.object_path = join_path(parent_path, target->path());
            if (placement) {
                m_ctx.field = field_name->as_string();
                if (field_name->as_string() != "active")
                    load_placement(*target, field_name->as_string(), *value);
                else if (value->is_bool())
                    target->set_active(value->as_bool());
                else
                    m_ctx.add_at(*value, "expected true or false");
                continue;
            }
            const ClassInfo* cls = registry().find(comp_name->as_string());
            Component* comp = cls ? target->get_component(*cls) : nullptr;
            if (!comp) {
                m_ctx.add_at(*comp_name,
                    cls ? fmt::format("object {} has no {}", m_ctx.object_path, cls->name)
                        : fmt::format("unknown class '{}'", comp_name->as_string()));
                continue;
            }
            m_ctx.field = cls->name + "." + field_name->as_string();
            if (field_name->as_string() == "enabled") {
                if (value->is_bool())
                    comp->set_enabled(value->as_bool());
                else
                    m_ctx.add_at(*value, "expected true or false");
                continue;
            }
            const FieldInfo* f = comp->class_info().find_field(field_name->as_string());
            if (!f) {
                m_ctx.add_at(*field_name,
                    fmt::format("class {} has no field '{}'", comp->class_name(), field_name->as_string()));
                continue;
            }
            load_value(*target, *comp, *f, *value);
        }
    }

    // The line of the Model component's "model" field written at an object
    // (or the object's own line: a copy's model comes from its template).
    static const Node& model_line(const Node& n)
    {
        // The first match in this order wins: the Model component's "model" field, then "params",
        // then "overrides", then the object. The middle two are places where a copy's file can be
        // named; the error then points at the whole block rather than at one entry in it.
        if (const Node* comps = n.find("components"); comps && comps->is_array())
            for (const Node& c : comps->items())
                if (const Node* t = c.find("type"); t && t->is_string() && t->as_string() == "Model")
                    if (const Node* f = c.find("model"))
                        return *f;
        if (const Node* p = n.find("params"))
            return *p;
        if (const Node* o = n.find("overrides"))
            return *o;
        return n;
    }

    // An object with a Model gets the model's nodes as children, named as in
    // the file, before its own children are built and any reference of the
    // file resolves, so "Bus/WheelFL" names a node like any other object. A
    // template's copy already holds them.
    // The object's model, and in a template's copy those of its descendants,
    // whose files a parameter or an override named only now.
    void place_models(Object& obj, const Node& n, const std::string& path)
    {
        // This object comes first, because placing its model adds to the list of children the loop
        // runs over; a deeper call adds only below its own object. Each level passes on the same
        // n, so an error at a descendant is reported at the line of the object the file wrote.
        place_model(obj, n, path);
        const auto& children = obj.children();
        for (std::size_t i = 0; i < children.size(); ++i)
            if (children[i]->get_component_in_children<model::Model>())
                place_models(*children[i], n, join_path(path, children[i]->name()));
    }

    void place_model(Object& obj, const Node& n, const std::string& path)
    {
        auto* m = obj.get_component<model::Model>();
        // Equal names mean there is nothing left to place. This keeps a copy from getting its
        // template's model nodes a second time.
        if (!m || m->model == m->placed())
            return;
        m_ctx.object_path = path;
        m_ctx.field = "Model.model";
        const Node& at = model_line(n);
        // Reached when a parameter or an override changed a model the template had already placed:
        // its nodes sit in the copy, and this code has no step that takes them out again.
        if (!m->placed().empty()) {
            m_ctx.add_at(at,
                fmt::format("a copy keeps the model its template placed ({}); give the template a parameter "
                            "for the model instead",
                    m->placed()));
            return;
        }
        if (m->model.empty()) {
            if (const Node* f = at.is_string() ? &at : nullptr)
                m_ctx.add_model(m_ctx.error_at(*f, "no model file is named"));
            return; // a template's parameter: each copy names its file
        }
        std::shared_ptr<const model::ModelData> data;
        // A file that does not load is replaced by a placeholder model, so the object still gets a
        // placed model and the scene can load; the failure goes to model_errors.
        if (auto r = m_lib.models().get(m->model))
            data = *r;
        else {
            m_ctx.add_model(m_ctx.error_at(at, r.error().message));
            data = std::make_shared<const model::ModelData>(model::placeholder(m->model));
        }
        // made[i] is the object for node i and stays null for a node left out. Parents have to
        // come before their children in nodes, since a null parent drops the node. If collider 2
        // is left out, node 5 with parent 2 finds made[2] null and is left out too.
        std::vector<Object*> made(data->nodes.size(), nullptr);
        for (std::size_t i = 0; i < data->nodes.size(); ++i) {
            const model::Node& node = data->nodes[i];
            Object* parent = node.parent < 0 ? &obj : made[static_cast<std::size_t>(node.parent)];
            const bool collider
                = node.role == model::NodeRole::BoxCollider || node.role == model::NodeRole::HullCollider;
            if (!parent || (collider && !m->colliders))
                continue; // below a left-out collider, or a collider not wanted
            auto o = std::make_unique<Object>(node.name);
            // Only top nodes get the offset; nodes below inherit it through their parent. With
            // offset (0,1,0), a top node at (2,0,0) lands at (2,1,0) and its child keeps its own
            // translation.
            o->transform().local_position = node.translation + (node.parent < 0 ? m->offset : Vec3(0.0f));
            o->transform().local_rotation = node.rotation;
            o->transform().local_scale = node.scale;
            const std::string node_path = join_path(path, node.path);
            if (node.role == model::NodeRole::Mesh)
                o->add_component(std::make_unique<model::ModelPart>(data, node.mesh));
            else if (collider)
                build_component(*o, collider_component(*data, node), node_path);
            made[i] = &parent->add_child(std::move(o));
        }
        // Records the name, which is what the check at the top of this method compares on a later
        // call.
        m->set_placed(m->model, std::move(data));
        m_ctx.object_path = path;
        m_ctx.field.clear();
    }

    // A collision node as the component a scene file would write for it: a
    // box around its mesh, or a convex MeshCollider through its points.
    static Node collider_component(const model::ModelData& data, const model::Node& node)
    {
        const model::MeshData& mesh = data.meshes[static_cast<std::size_t>(node.mesh)];
        const auto vec = [](Vec3 v) {
            Node a = Node::array();
            a.push(Node(v.x));
            a.push(Node(v.y));
            a.push(Node(v.z));
            return a;
        };
        // Going through a Node lets build_component load the collider with the same field checks
        // as a written one.
        Node c = Node::object();
        if (node.role == model::NodeRole::BoxCollider) {
            c.set("type", Node("BoxCollider"));
            // For a mesh from (0,0,0) to (2,4,0) the center is (1,2,0) and the size (2,4,0.01).
            c.set("center", vec(0.5f * (mesh.min + mesh.max)));
            // A flat collision plane still needs some thickness.
            c.set("size", vec(glm::max(mesh.max - mesh.min, Vec3(0.01f))));
        } else {
            c.set("type", Node("MeshCollider"));
            c.set("convex", Node(true));
            Node points = Node::array();
            for (const Vec3& p : mesh.positions)
                points.push(vec(p));
            c.set("vertices", std::move(points));
        }
        return c;
    }

    // Why a path that finds nothing misses, when it runs into a placed model:
    // "models/bus.glb has no node 'WheelFL'".
    static std::optional<std::string> missing_node(
        const std::vector<std::unique_ptr<Object>>& roots, std::string_view path)
    {
        // Follows the path as far as names match; pos then stands at the first name that was not
        // found. For "Bus/Body/Door" where Body has no Door, at is Body, pos is 9 and the message
        // names 'Door'.
        const Object* at = nullptr;
        std::size_t pos = 0;
        while (pos <= path.size()) {
            const std::size_t end = std::min(path.find('/', pos), path.size());
            const std::string_view name = path.substr(pos, end - pos);
            const Object* next = nullptr;
            if (!at) {
                for (const auto& r : roots)
                    if (r->name() == name) {
                        next = r.get();
                        break;
                    }
            } else {
                next = at->find_child(name);
            }
            if (!next)
                break;
            at = next;
            pos = end + 1;
        }
        if (!at || pos > path.size())
            return std::nullopt;
        // The nearest object at or above the last match that has a placed model is named. Without
        // one the result is empty and resolve() reports an ordinary bad path.
        for (const Object* o = at; o; o = o->parent())
            if (const auto* m = o->get_component<model::Model>(); m && m->data())
                return fmt::format("{} has no node '{}'{}", m->model, path.substr(pos),
                    m->data()->placeholder ? " (the file did not load)" : "");
        return std::nullopt;
    }

    // {"template": "templates/x.json"} as a reference: the template's root.
    Result<Object*> template_ref(const Node& at)
    {
        if (!at.is_object() || !at.find("template"))
            return fail(m_ctx.error_at(at, "a reference is an object path or {\"template\": \"file\"}"));
        for (const auto& [key, value] : at.members())
            if (key != "template")
                return fail(
                    m_ctx.error_at(value, fmt::format("unknown key '{}' in a template reference", key)));
        const Node& file = *at.find("template");
        if (!file.is_string())
            return fail(m_ctx.error_at(file, "\"template\" takes a file path"));
        auto t = m_lib.load_template_file(file.as_string());
        if (!t)
            return fail(m_ctx.error_at(at, t.error().message));
        // A reference carries a file name and nothing else, so there would be no values for the
        // parameters.
        if (!(*t)->params.empty())
            return fail(m_ctx.error_at(
                at, fmt::format("{} takes parameters: only an instance can give them", file.as_string())));
        // This is the library's own template object, not a copy, and the library goes on owning
        // it.
        return (*t)->roots.front().get();
    }

    // References, now that every object of the file exists.
    void resolve(const std::vector<std::unique_ptr<Object>>& roots)
    {
        // One bad reference does not stop the others. Path and field are put back first, since
        // error_at reads them.
        for (auto& d : m_ctx.deferred) {
            m_ctx.object_path = d.object_path;
            m_ctx.field = d.field;
            Object* target = nullptr;
            if (d.at->is_string()) {
                target = find_path_in(roots, d.at->as_string());
                if (!target) {
                    if (auto note = missing_node(roots, d.at->as_string()))
                        m_ctx.add_model(m_ctx.error_at(*d.at, *note)); // the reference stays empty
                    else
                        m_ctx.add_at(
                            *d.at, fmt::format("no object at path '{}' in this file", d.at->as_string()));
                    continue;
                }
            } else {
                auto r = template_ref(*d.at);
                if (!r) {
                    m_ctx.add(r.error());
                    continue;
                }
                target = *r;
            }
            if (auto r = d.assign(target); !r)
                m_ctx.add(r.error());
        }
    }

    // The classes' content checks over an object and everything below it. An
    // issue is reported at the field's value where this file wrote it, else
    // at the component, else at the nearest object this file wrote (a copy's
    // instance line).
    void check_content(const Object& o)
    {
        for (const auto& c : o.components()) {
            // Climbs to the nearest class that has a check and runs that one only; a base class's
            // check is not called here when a derived class has its own.
            const ClassInfo* cls = &c->class_info();
            while (cls && !cls->check_content)
                cls = cls->base;
            if (!cls)
                continue;
            std::vector<ContentIssue> issues;
            // An exception becomes an issue, so one failing check still leaves the others to run.
            try {
                cls->check_content(*c, issues);
            } catch (const std::exception& e) {
                issues.push_back(ContentIssue { "", fmt::format("its check failed: {}", e.what()) });
            }
            for (const auto& issue : issues)
                report(o, *c, issue);
        }
        for (const auto& child : o.children())
            check_content(*child);
    }

    void report(const Object& o, const Component& c, const ContentIssue& issue)
    {
        const Node* at = nullptr;
        // Narrows from the component's node to the field's value when the issue names a field
        // written there. Components copied from a template are not in this map, and the loop below
        // then climbs to the instance.
        if (auto it = m_component_nodes.find(&c); it != m_component_nodes.end()) {
            at = it->second;
            if (const Node* value = issue.field.empty() ? nullptr : at->find(issue.field))
                at = value;
        }
        for (const Object* up = &o; !at && up; up = up->parent())
            if (auto it = m_object_nodes.find(up); it != m_object_nodes.end())
                at = it->second;
        if (!at)
            return; // every root was written by this file
        m_ctx.object_path = o.path();
        m_ctx.field = issue.field.empty() ? c.class_name() : c.class_name() + "." + issue.field;
        m_ctx.add_at(*at, issue.what);
    }

    ContentLibrary& m_lib;
    FileContext m_ctx;
    bool m_is_template;
    std::unordered_map<const Object*, const Node*> m_object_nodes; // objects this file wrote
    std::unordered_map<const Component*, const Node*> m_component_nodes; // components it wrote
    std::map<std::string, ParamKind, std::less<>> m_params;
    std::map<std::string, const Node*> m_param_lines;
    std::set<std::string, std::less<>> m_used_params;
    std::vector<PendingSlot> m_slots;
};

// The model library is given m_root, since root has been moved from by then; that needs m_root to
// be declared before m_models in the class.
ContentLibrary::ContentLibrary(std::filesystem::path root)
    : m_root(std::move(root))
    , m_models(std::make_unique<model::ModelLibrary>(m_root))
{
}

// Defaulted here rather than in the class because m_templates owns Template objects, and that type
// is complete only in this file.
ContentLibrary::ContentLibrary(ContentLibrary&&) noexcept = default;
ContentLibrary& ContentLibrary::operator=(ContentLibrary&&) noexcept = default;
ContentLibrary::~ContentLibrary() = default;

// Reads build.json into the scene list. The entries are gone through to the end before giving up,
// and any error refuses the whole library, so an opened one holds only entries with a unique index
// and a unique name.
Result<ContentLibrary> ContentLibrary::open(const std::filesystem::path& content_dir)
{
    ContentLibrary lib(content_dir);
    auto doc = parse_file(content_dir / "build.json", "build.json");
    if (!doc)
        return fail(doc.error());
    std::vector<std::string> errors;
    const auto error = [&](const Node& at, std::string what) {
        errors.push_back(one_line(fmt::format("build.json:{}: {}", at.line(), what)));
    };
    const Node* scenes = doc->find("scenes");
    if (!scenes || !scenes->is_array())
        return fail("build.json:{}: expected {{\"scenes\": [...]}}", doc->line());
    for (const auto& [key, value] : doc->members())
        if (key != "scenes")
            error(value, fmt::format("unknown key '{}'", key));
    // An entry refused for an unknown key or a bad file still registers its index and name here,
    // so a later entry that repeats them is reported as well.
    std::set<int> indices;
    std::set<std::string> names;
    for (const Node& s : scenes->items()) {
        if (!s.is_object()) {
            error(s, fmt::format("a scene entry is an object, found {}", s.kind_name()));
            continue;
        }
        bool ok = true;
        for (const auto& [key, value] : s.members())
            if (key != "index" && key != "name" && key != "file") {
                error(value, fmt::format("unknown scene entry key '{}'", key));
                ok = false;
            }
        const Node* index = s.find("index");
        const Node* name = s.find("name");
        const Node* path = s.find("file");
        if (!index || !index->is_number() || !name || !name->is_string() || !path || !path->is_string()) {
            error(s, "each scene needs an integer \"index\", a \"name\" and a \"file\"");
            continue;
        }
        constexpr auto max_index = std::numeric_limits<int>::max();
        if (!index->is_int()) {
            // 1.5 is reported as not whole; a number too large for an int, in either direction, as
            // out of range.
            const double v = index->as_number();
            error(*index,
                std::abs(v) > max_index ? fmt::format("scene index {} is outside 0..{}", v, max_index)
                                        : fmt::format("scene index {} is not a whole number", v));
            continue;
        }
        // Checked before the cast to int, which would change a value that does not fit.
        if (index->as_int() < 0 || index->as_int() > max_index) {
            error(*index, fmt::format("scene index {} is outside 0..{}", index->as_int(), max_index));
            continue;
        }
        const int i = static_cast<int>(index->as_int());
        if (!indices.insert(i).second) {
            error(*index, fmt::format("scene index {} is listed twice", i));
            ok = false;
        }
        if (!names.insert(name->as_string()).second) {
            error(*name, fmt::format("scene name '{}' is listed twice", name->as_string()));
            ok = false;
        }
        const std::filesystem::path file(path->as_string());
        // Any ".." in the text is refused, even inside a name such as "a..b.json". build_file
        // applies the same test to the paths it is given.
        if (path->as_string().find("..") != std::string::npos || file.is_absolute()) {
            error(*path, fmt::format("scene file '{}' leaves the content folder", path->as_string()));
            ok = false;
        }
        if (ok) {
            // m_build and m_build_lines grow together: entry i of one belongs to entry i of the
            // other, which build_line and validate_all rely on.
            lib.m_build.push_back(BuildEntry { i, name->as_string(), path->as_string() });
            lib.m_build_lines.push_back(s.line());
        }
    }
    if (!errors.empty()) {
        std::string all;
        for (const auto& e : errors)
            all += (all.empty() ? "" : "\n") + e;
        return fail(Error { all });
    }
    return lib;
}

SceneSource ContentLibrary::scene_source()
{
    // The function holds the this pointer, so the library must outlive it and must not be moved
    // while it is in use.
    return [this](const BuildEntry& e) { return load_scene(e); };
}

int ContentLibrary::build_line(const BuildEntry& entry) const
{
    for (std::size_t i = 0; i < m_build.size(); ++i)
        if (m_build[i].index == entry.index && m_build[i].file == entry.file)
            return m_build_lines[i];
    return 0;
}

namespace {

std::string joined(const std::vector<std::string>& errors)
{
    std::string all;
    // With 23 errors, 20 are written out, followed by "... and 3 more".
    for (std::size_t i = 0; i < errors.size() && i < kMaxReported; ++i)
        all += (i ? "\n" : "") + errors[i];
    if (errors.size() > kMaxReported)
        all += fmt::format("\n... and {} more", errors.size() - kMaxReported);
    return all;
}

} // namespace

Result<std::unique_ptr<Scene>> ContentLibrary::load_scene(const BuildEntry& entry)
{
    // An unreadable file is reported at the build.json line that names it, any other failure with
    // the file's own lines. Model errors do not fail the scene: they are logged if logging is on,
    // and the scene is returned.
    auto built = build_file(entry.file, false);
    if (built.unreadable)
        return fail(Error { one_line(fmt::format("build.json:{}: scene {} '{}': {}", build_line(entry),
            entry.index, entry.name, built.errors.front())) });
    if (!built.errors.empty())
        return fail("scene {} '{}' does not load:\n{}", entry.index, entry.name, joined(built.errors));
    if (m_log_model_errors)
        for (const auto& e : built.model_errors)
            log::get("content")->error("{}", e);
    auto scene = std::make_unique<Scene>();
    scene->index = entry.index;
    scene->name = entry.name;
    scene->roots = std::move(built.roots);
    return scene;
}

Result<Object*> ContentLibrary::load_template(const std::string& relative_path)
{
    auto t = load_template_file(relative_path);
    if (!t) {
        // load_template_file gives only the first error; the full list is in m_broken. A file that
        // could not be read is not listed there, and its message is returned as it is.
        if (auto it = m_broken.find(relative_path); it != m_broken.end())
            return fail(Error { joined(it->second) });
        return fail(t.error());
    }
    if (!(*t)->params.empty())
        return fail("{} takes parameters: only an instance can give them", relative_path);
    return (*t)->roots.front().get();
}

Result<const ContentLibrary::Template*> ContentLibrary::load_template_file(const std::string& rel)
{
    // The outcome of a build is kept: a good template in m_templates, the errors of a broken one
    // in m_broken, so neither is built again. The pointer returned belongs to m_templates.
    if (auto it = m_templates.find(rel); it != m_templates.end())
        return it->second.get();
    if (auto it = m_broken.find(rel); it != m_broken.end())
        return fail("{} does not load: {}", rel, it->second.front());
    // m_loading holds the files being built right now, outermost first. If a.json uses b.json and
    // b.json uses a.json, the second request for a.json ends here instead of recursing; the error
    // makes b.json broken and then a.json too.
    if (std::find(m_loading.begin(), m_loading.end(), rel) != m_loading.end())
        return fail("template {} refers to itself", rel);
    m_loading.push_back(rel);
    auto built = build_file(rel, true);
    m_loading.pop_back();
    // Not put in m_broken, so a later request tries the file again.
    if (built.unreadable)
        return fail(Error { built.errors.front() });
    // Guards roots.front(), which users of a template call without a test.
    if (!built.errors.empty() || built.roots.empty()) {
        if (built.errors.empty())
            built.errors.push_back(fmt::format("{}:1: the template has no object", rel));
        auto& kept = m_broken[rel] = std::move(built.errors);
        return fail("{} does not load: {}", rel, kept.front());
    }
    auto t = std::make_unique<Template>();
    t->file = rel;
    t->roots = std::move(built.roots);
    t->params = std::move(built.params);
    t->slots = std::move(built.slots);
    t->model_errors = std::move(built.model_errors);
    if (m_log_model_errors)
        for (const auto& e : t->model_errors)
            log::get("content")->error("{}", e);
    // Taken before the move; the template stays at this address when the map grows, since the map
    // holds it through a unique_ptr.
    const Template* raw = t.get();
    m_templates.emplace(rel, std::move(t));
    return raw;
}

ContentLibrary::Built ContentLibrary::build_file(const std::string& rel, bool is_template)
{
    Built out;
    // A template path comes from inside a content file and has not been through the checks in
    // open(), so the test is made here as well.
    if (rel.find("..") != std::string::npos || std::filesystem::path(rel).is_absolute()) {
        out.unreadable = true;
        out.errors.push_back(fmt::format("{} is outside the content folder", rel));
        return out;
    }
    auto text = read_text(m_root / rel);
    if (!text) {
        out.unreadable = true;
        out.errors.push_back(fmt::format("{} cannot be read ({})", rel, text.error().message));
        return out;
    }
    auto doc = parse(*text, rel);
    if (!doc) {
        out.errors.push_back(doc.error().message);
        return out;
    }
    // The builder keeps pointers into the document, which therefore has to live until build()
    // returns; the slots in the result hold their own copies of the values.
    return FileBuilder(*this, rel, is_template).build(*doc);
}

std::vector<std::string> ContentLibrary::validate_all()
{
    m_log_model_errors = false;
    // Sets the flag back on every way out, an exception included. It writes true rather than the
    // earlier value.
    struct Restore {
        bool& flag;
        ~Restore() { flag = true; }
    } restore { m_log_model_errors };
    std::vector<std::string> errors;
    const auto add = [&](const std::vector<std::string>& more) {
        errors.insert(errors.end(), more.begin(), more.end());
    };
    // One build per file, however many entries name it; an unreadable file
    // is reported at every entry that names it.
    std::set<std::string> checked;
    for (std::size_t i = 0; i < m_build.size(); ++i) {
        const BuildEntry& e = m_build[i];
        if (!std::filesystem::is_regular_file(m_root / e.file)) {
            if (auto r = load_scene(e); !r)
                errors.push_back(r.error().message);
            continue;
        }
        if (!checked.insert(e.file).second)
            continue;
        auto built = build_file(e.file, false);
        if (built.unreadable)
            errors.push_back(one_line(fmt::format("build.json:{}: scene {} '{}': {}", m_build_lines[i],
                e.index, e.name, built.errors.front())));
        else {
            add(built.errors);
            add(built.model_errors);
        }
    }
    const auto dir = m_root / "templates";
    std::error_code ec;
    if (std::filesystem::is_directory(dir, ec)) {
        std::vector<std::string> files;
        // Paths are made relative with '/' between the parts, so they match a content file's
        // "templates/x.json" and a template that a scene has already built comes from the cache.
        for (const auto& f : std::filesystem::recursive_directory_iterator(dir, ec))
            if (f.path().extension() == ".json")
                files.push_back(std::filesystem::relative(f.path(), m_root).generic_string());
        // Directory order is unspecified; sorting keeps the errors in the same order from run to
        // run.
        std::sort(files.begin(), files.end());
        for (const auto& f : files) {
            if (auto t = load_template_file(f)) {
                add((*t)->model_errors);
                continue;
            }
            // m_broken has the file's full list of errors; without an entry there, the single
            // message of the failed load is used, with the file put in front.
            if (auto it = m_broken.find(f); it != m_broken.end())
                add(it->second);
            else
                errors.push_back(fmt::format("{}:1: {}", f, load_template_file(f).error().message));
        }
    }
    if (std::filesystem::exists(m_root / "remote_config.json", ec))
        add(check_remote_config(m_root / "remote_config.json", "remote_config.json"));
    return errors;
}

std::vector<std::string> check_remote_config(const std::filesystem::path& file, std::string_view display_name)
{
    // Returns the errors as a list, empty when the file is a flat object of booleans. A file that
    // does not parse or is not an object gives a single error, while wrong values are listed one
    // by one.
    auto doc = parse_file(file, display_name);
    if (!doc)
        return { doc.error().message };
    if (!doc->is_object())
        return { fmt::format("{}:{}: remote configuration is an object of true/false values by key, found {}",
            display_name, doc->line(), doc->kind_name()) };
    std::vector<std::string> errors;
    for (const auto& [key, value] : doc->members())
        if (!value.is_bool())
            errors.push_back(one_line(fmt::format(
                "{}:{}: '{}' is {}, not true or false", display_name, value.line(), key, value.kind_name())));
    return errors;
}

} // namespace engine::content

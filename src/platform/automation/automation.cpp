/*
 * Answers automation requests, one JSON object per line, against a running World. handle() parses
 * the line, finds the handler named by "op" and turns its Result into a reply with "ok" true or
 * false. The handlers share helpers: object_at and component_at resolve names, field_target
 * settles what a get or set addresses, and LiveContext lets field loaders resolve object paths at
 * once. The constructor registers the core operations and then placeholders for others; add()
 * overwrites an entry, so a subsystem can take over its name later.
 */
#include "platform/automation/automation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "platform/automation/fingers.h"
#include "platform/core/log.h"
#include "platform/core/statics.h"

namespace engine::automation {
namespace {

// Resolves references at once against the live scenes.
class LiveContext final : public LoadContext {
public:
    LiveContext(World& w, std::string what)
        : m_world(w)
        , m_what(std::move(what))
    {
    }
    // There is no return value to carry a failure, so it is kept in m_error. The caller has to
    // test that after a load even when the loader itself reports success. If several references
    // fail, the last error stands.
    void defer_object(const Node& at, std::function<Result<void>(Object*)> assign) override
    {
        if (!at.is_string()) {
            m_error = error_at(at, "a reference is given as an object path");
            return;
        }
        Object* o = m_world.find(at.as_string());
        if (!o) {
            m_error = error_at(at, fmt::format("no object at '{}'", at.as_string()));
            return;
        }
        if (auto r = assign(o); !r)
            m_error = r.error();
    }
    // The node is not used: `what` names the target instead, as in "Transform.position: ...".
    Error error_at(const Node&, std::string_view what) const override
    {
        return Error { fmt::format("{}: {}", m_what, what) };
    }
    std::optional<Error> m_error;

private:
    World& m_world;
    std::string m_what;
};

// Widening a float to double is exact, so the node carries the stored value: 0.1f goes in as about
// 0.1000000015, not 0.1.
Node vec(Vec3 v)
{
    Node a = Node::array();
    a.push(Node(static_cast<double>(v.x)));
    a.push(Node(static_cast<double>(v.y)));
    a.push(Node(static_cast<double>(v.z)));
    return a;
}

// A successful result is never null, so the operations dereference it without a further test.
// component_at keeps the same rule.
Result<Object*> object_at(World& w, const Node& req)
{
    auto path = required_text(req, "path");
    if (!path)
        return fail(path.error());
    Object* o = w.find(*path);
    if (!o)
        return fail("no object at path '{}'", *path);
    return o;
}

Result<Component*> component_at(Object& o, const Node& req)
{
    auto name = required_text(req, "component");
    if (!name)
        return fail(name.error());
    // Looked up apart from the object, so a misspelt class and a class this object lacks give
    // different errors.
    const ClassInfo* cls = registry().find(*name);
    if (!cls)
        return fail("unknown class '{}'", *name);
    Component* c = o.get_component(*cls);
    if (!c)
        return fail("object {} has no {}", o.path(), *name);
    return c;
}

// The transform is part of every object; automation reaches it as a
// pseudo-component "Transform".
Result<Node> get_transform(Object& o, std::string_view field)
{
    const Transform& t = o.transform();
    if (field == "position")
        return vec(t.position());
    if (field == "local_position")
        return vec(t.local_position);
    if (field == "rotation" || field == "euler_angles")
        return vec(t.euler_angles());
    if (field == "local_rotation")
        return vec(t.local_euler_angles());
    // Both names reach the local scale; unlike position and rotation, there is no separate world
    // value here.
    if (field == "scale" || field == "local_scale")
        return vec(t.local_scale);
    return fail("Transform has no field '{}'", field);
}

Result<void> set_transform(World& w, Object& o, std::string_view field, const Node& value)
{
    // The value is loaded into a local vector first, so a malformed one leaves the transform
    // untouched. The field name is judged only after that, by the chain below.
    LiveContext ctx(w, fmt::format("Transform.{}", field));
    Vec3 v;
    if (auto r = FieldCodec<Vec3>::load(v, value, ctx); !r)
        return r;
    Transform& t = o.transform();
    if (field == "position")
        t.set_position(v);
    else if (field == "local_position")
        t.local_position = v;
    else if (field == "rotation" || field == "euler_angles")
        t.set_euler_angles(v);
    else if (field == "local_rotation")
        t.set_local_euler_angles(v);
    else if (field == "scale" || field == "local_scale")
        t.local_scale = v;
    else
        return fail("Transform has no field '{}'", field);
    return {};
}

// What a get or set names: an object and a field of its transform (no
// component), its "enabled" flag, or a registered field of a component.
struct FieldTarget {
    Object* object = nullptr;
    // Null when the transform is meant.
    Component* component = nullptr;
    // Null for the transform and for "enabled", so rule out both cases before using it.
    const FieldInfo* info = nullptr;
    std::string field;
};

Result<FieldTarget> field_target(World& w, const Node& req)
{
    auto o = object_at(w, req);
    if (!o)
        return fail(o.error());
    auto field = required_text(req, "field");
    if (!field)
        return fail(field.error());
    auto component = required_text(req, "component");
    if (!component)
        return fail(component.error());
    // The field name is not checked for the transform; get_transform and set_transform refuse the
    // ones they don't know.
    FieldTarget t { *o, nullptr, nullptr, *field };
    if (*component == "Transform")
        return t;
    auto c = component_at(**o, req);
    if (!c)
        return fail(c.error());
    t.component = *c;
    // Tested before the registered fields, so "enabled" means the component's flag even in a class
    // that registers a field of that name.
    if (t.field == "enabled")
        return t;
    t.info = (*c)->class_info().find_field(t.field);
    if (!t.info)
        return fail("{} has no field '{}'", (*c)->class_name(), t.field);
    return t;
}

// Loads a value into a field or static through its loader. A loader may
// change the target before it finds the error (a reference is emptied before
// its path resolves, a list is filled in part), so on a refusal the value it
// had is loaded back: a refused set changes nothing.
template <class Load>
Result<void> load_or_restore(
    World& w, const std::string& what, const Node& value, const Node& before, Load load)
{
    LiveContext ctx(w, what);
    // A load can fail in two ways: through the loader's own result, or through an error the
    // context kept while resolving a reference. Both must be clear for the new value to stay.
    auto r = load(value, ctx);
    if (r && !ctx.m_error)
        return {};
    // The restore gets its own context, so an error raised while putting the old value back can't
    // replace the one that is reported.
    LiveContext undo(w, what);
    (void)load(before, undo);
    // The loader's own error comes first; the context's is used only when the loader returned
    // success.
    return fail(r ? *ctx.m_error : r.error());
}

// A screen point [x, y] in pixels; `what` names it in the error.
Result<Vec2> point_value(const Node& v, std::string_view what)
{
    // A list of the wrong length is reported by its count, any other value by its kind: [5] gives
    // "got 1 items".
    if (!v.is_array() || v.items().size() != 2)
        return fail("{}: expected [x, y] (two numbers, pixels from the top left), got {}", what,
            v.is_array() ? fmt::format("{} items", v.items().size()) : std::string(v.kind_name()));
    auto x = float_value(v.items()[0], what);
    if (!x)
        return fail(x.error());
    auto y = float_value(v.items()[1], what);
    if (!y)
        return fail(y.error());
    return Vec2(*x, *y);
}

// The longest polyline a drag takes through its via points.
constexpr std::size_t kMaxViaPoints = 1000;

} // namespace

Protocol::Protocol(World& world)
    : m_world(world)
{
    // "step" and "advance" run their frames through this function, so assigning another one
    // changes how both of them run a frame.
    run_frame = [this](double dt) { m_world.frame(dt); };
    add_core_ops();
    // Operations that later subsystems provide answer this until they do.
    for (const char* op : { "click", "tap", "screenshot", "drive", "kit", "audio" }) {
        std::string name = op;
        // The name is captured by value because the handler stays in m_ops long after this loop
        // pass has ended. None of these names is a core operation; one that was would lose its
        // handler here.
        m_ops[name] = [name](const Node&) -> Result<Node> {
            return fail("not available: '{}' needs a subsystem this build does not run yet", name);
        };
    }
}

void Protocol::add(std::string op, Handler handler)
{
    // Inserts or overwrites, which is how a real handler takes the place of a placeholder.
    m_ops[std::move(op)] = std::move(handler);
}

// Each refusal becomes a reply of the same shape, {"ok": false, "error": ...}, so a bad line
// doesn't end the session. The checks run from the outside in: blank line, syntax, object, "op",
// known name. After them a handler can rely on getting an object.
std::string Protocol::handle(std::string_view line)
{
    auto error = [](std::string_view msg) {
        Node n = Node::object();
        n.set("ok", false);
        n.set("error", std::string(msg));
        return content::write(n);
    };
    // Takes off a line ending in either form, "\n" or "\r\n".
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.remove_suffix(1);
    if (line.find_first_not_of(" \t") == std::string_view::npos)
        return error("empty request: send one JSON object per line, e.g. {\"op\":\"scene\"}");
    auto req = content::parse(line, "request");
    if (!req)
        return error(req.error().message);
    if (!req->is_object())
        return error("a request is a JSON object");
    const Node* op = req->find("op");
    if (!op || !op->is_string())
        return error("a request needs an \"op\" text field");
    auto it = m_ops.find(op->as_string());
    if (it == m_ops.end())
        return error(fmt::format("unknown op '{}'", op->as_string()));
    // Turns an exception derived from std::exception into an error reply. The hook and the
    // building of the answer lie inside the block too.
    try {
        auto r = it->second(*req);
        if (!r)
            return error(r.error().message);
        // Runs only after the handler has succeeded, so refused requests don't reach the hook.
        if (on_carried_out)
            on_carried_out(*req);
        Node answer = std::move(*r);
        // Only an object has members to copy, so any other kind of answer is replaced by an empty
        // object and the reply is a bare "ok".
        if (!answer.is_object())
            answer = Node::object();
        Node out = Node::object();
        out.set("ok", true);
        // The handler's members sit beside "ok" at the top level rather than in a nested object,
        // so handlers should not use "ok" as a name of their own.
        for (auto& [k, v] : answer.members())
            out.set(k, v);
        return content::write(out);
    } catch (const std::exception& e) {
        return error(fmt::format("op '{}' failed: {}", op->as_string(), e.what()));
    }
}

Result<Node> Protocol::describe(const Object& o) const
{
    Node n = Node::object();
    n.set("name", o.name());
    n.set("path", o.path());
    n.set("tag", o.tag());
    n.set("active_self", o.active_self());
    n.set("active", o.active_in_hierarchy());
    n.set("position", vec(o.transform().position()));
    n.set("euler_angles", vec(o.transform().euler_angles()));
    Node comps = Node::array();
    for (const auto& c : o.components()) {
        if (c->is_destroyed())
            continue;
        comps.push(Node(c->class_name()));
        const ClassInfo& cls = c->class_info();
        // Lifts these fields to the top level of the description. The first component that has one
        // wins: with two "text" fields on the object, the later one is not shown.
        for (const char* key : { "text", "fill_amount", "interactable" })
            if (const FieldInfo* f = cls.find_field(key); f && !n.find(key))
                n.set(key, f->save(*c));
    }
    n.set("components", std::move(comps));
    return n;
}

void Protocol::add_core_ops()
{
    // Capturing w by reference binds to the World itself and not to this local name, so the
    // handlers stay valid after the function returns. The World has to outlive the Protocol.
    World& w = m_world;

    add("step", [this](const Node& req) -> Result<Node> {
        // "frames" defaults to 1, and 0 runs nothing and just reports the clock.
        auto f = optional_int64(req, "frames", 0, kMaxFramesPerRequest);
        if (!f)
            return fail(f.error());
        // A quit (from a script or an earlier request) stops the run: the
        // answer counts the frames that ran.
        std::int64_t frames = 0;
        // The quit flag is tested before a frame, so the frame that raises it is still counted.
        for (; frames < f->value_or(1) && !m_world.quit_requested(); ++frames)
            run_frame(frame_time);
        Node n = Node::object();
        n.set("frames", frames);
        n.set("game_time", m_world.time().game_time);
        n.set("real_time", m_world.time().real_time);
        return n;
    });

    add("advance", [this](const Node& req) -> Result<Node> {
        auto s = required_number(req, "seconds", 0, static_cast<double>(kMaxFramesPerRequest) * frame_time);
        if (!s)
            return fail(s.error());
        const double seconds = *s;
        // Rounds up to whole frames: 2.5 frames' worth of time runs 3. The small bias absorbs
        // division error, so a quotient of 3.0000000001 also runs 3 and not 4.
        const double frames = std::ceil(seconds / frame_time - 1e-9);
        // The range above limits seconds; this limits the rounded number of frames that will run.
        if (frames > static_cast<double>(kMaxFramesPerRequest))
            return fail(
                "{} s is more than {} frames at {} s a frame", seconds, kMaxFramesPerRequest, frame_time);
        std::int64_t ran = 0;
        for (; ran < static_cast<std::int64_t>(frames) && !m_world.quit_requested(); ++ran)
            run_frame(frame_time);
        Node n = Node::object();
        n.set("frames", ran);
        n.set("game_time", m_world.time().game_time);
        n.set("real_time", m_world.time().real_time);
        return n;
    });

    add("scene", [&w](const Node&) -> Result<Node> {
        Node n = Node::object();
        n.set("index", w.active_scene().index);
        n.set("name", w.active_scene().name);
        return n;
    });

    add("find", [this, &w](const Node& req) -> Result<Node> {
        // Counts which keys are present, whatever they hold, so a wrongly typed value gets its own
        // error further down.
        const int given
            = (req.find("path") ? 1 : 0) + (req.find("tag") ? 1 : 0) + (req.find("component") ? 1 : 0);
        if (given != 1)
            return fail("find takes one of \"path\", \"tag\" or \"component\"");
        if (req.find("path")) {
            auto o = object_at(w, req);
            if (!o)
                return fail(o.error());
            // A path names one object, so its description is the whole answer and a missing object
            // is an error. The other two forms answer with a list under "objects", which is empty
            // when nothing matches.
            return describe(**o);
        }
        if (req.find("tag")) {
            auto tag = required_text(req, "tag");
            if (!tag)
                return fail(tag.error());
            Node list = Node::array();
            for (Object* o : w.find_all_with_tag(*tag))
                list.push(*describe(*o));
            Node n = Node::object();
            n.set("objects", std::move(list));
            return n;
        }
        if (req.find("component")) {
            auto cname = required_text(req, "component");
            if (!cname)
                return fail(cname.error());
            const ClassInfo* cls = registry().find(*cname);
            if (!cls)
                return fail("unknown class '{}'", *cname);
            Node list = Node::array();
            for (Component* c : w.find_all(*cls)) {
                Node e = Node::object();
                e.set("path", c->object().path());
                e.set("active", c->object().active_in_hierarchy());
                e.set("enabled", c->enabled());
                // A component whose class registers "onClick" also reports that field's value,
                // under the key "bindings".
                if (const FieldInfo* f = c->class_info().find_field("onClick"))
                    e.set("bindings", f->save(*c));
                list.push(std::move(e));
            }
            Node n = Node::object();
            n.set("objects", std::move(list));
            return n;
        }
        return fail("find takes one of \"path\", \"tag\" or \"component\"");
    });

    add("load", [&w](const Node& req) -> Result<Node> {
        const bool by_index = req.find("index") != nullptr;
        // The two sides are equal when both keys are given or neither is, and both cases are
        // refused.
        if (by_index == (req.find("name") != nullptr))
            return fail("load takes either \"index\" (a whole number) or \"name\" (a text)");
        // Checked here, not by the world, so the error can list the table.
        const auto& table = w.build_table();
        const auto in_table = [&](auto&& match) { return std::any_of(table.begin(), table.end(), match); };
        // Joins one property of the table's entries for an error text: indexes 0, 1 and 2 become
        // "0, 1, 2".
        const auto listed = [&](auto&& field) {
            std::string out;
            for (const BuildEntry& e : table)
                out += fmt::format("{}{}", out.empty() ? "" : ", ", field(e));
            return out;
        };
        bool ok = false;
        if (by_index) {
            auto index = required_int<int>(req, "index", 0);
            if (!index)
                return fail(index.error());
            if (!in_table([&](const BuildEntry& e) { return e.index == *index; }))
                return fail("\"index\": scene {} is not in the build table (indexes {})", *index,
                    listed([](const BuildEntry& e) { return e.index; }));
            ok = w.load_scene(*index);
        } else {
            auto name = required_text(req, "name");
            if (!name)
                return fail(name.error());
            if (!in_table([&](const BuildEntry& e) { return e.name == *name; }))
                return fail("\"name\": scene '{}' is not in the build table (names {})", *name,
                    listed([](const BuildEntry& e) { return e.name; }));
            ok = w.load_scene(*name);
        }
        // The world's own answer still counts, so a load it refuses is not reported as pending.
        if (!ok)
            return fail("that scene is not in the build table");
        Node n = Node::object();
        // The reply comes before the switch, so a client has to run a frame before "scene" can
        // name the new one.
        n.set("pending", true);
        n.set("note", "the load takes effect at the end of the next frame");
        return n;
    });

    add("tree", [&w](const Node& req) -> Result<Node> {
        auto d = optional_int<int>(req, "depth", 0);
        if (!d)
            return fail(d.error());
        // Depth counts levels below the starting objects: 0 lists those alone, 1 adds their
        // children. Without a "depth" the walk goes 64 levels down.
        const int depth = d->value_or(64);
        // A std::function because the lambda calls itself by name. It captures by reference, which
        // holds since it is used only within this request.
        std::function<Node(const Object&, int)> walk = [&](const Object& o, int left) {
            Node n = Node::object();
            n.set("name", o.name());
            n.set("active_self", o.active_self());
            n.set("active", o.active_in_hierarchy());
            // An object at the depth limit gets no "children" key, just like one that has no
            // children.
            if (left > 0 && !o.children().empty()) {
                Node ch = Node::array();
                for (const auto& c : o.children())
                    if (!c->is_destroy_pending())
                        ch.push(walk(*c, left - 1));
                n.set("children", std::move(ch));
            }
            return n;
        };
        Node roots = Node::array();
        if (req.find("path")) {
            auto o = object_at(w, req);
            if (!o)
                return fail(o.error());
            roots.push(walk(**o, depth));
        } else {
            // Without a path the walk covers the active scene's roots and then the persistent
            // scene's. as_const makes both pointers const Scene*, since a braced list in a
            // range-for needs elements of one type.
            for (const Scene* s : { &std::as_const(w).active_scene(), &w.persistent_scene() })
                for (const auto& r : s->roots)
                    if (!r->is_destroy_pending())
                        roots.push(walk(*r, depth));
        }
        Node n = Node::object();
        n.set("objects", std::move(roots));
        return n;
    });

    add("invoke", [&w](const Node& req) -> Result<Node> {
        auto o = object_at(w, req);
        if (!o)
            return fail(o.error());
        auto c = component_at(**o, req);
        if (!c)
            return fail(c.error());
        auto method = required_text(req, "method");
        if (!method)
            return fail(method.error());
        const OpInfo* op = (*c)->class_info().find_operation(*method);
        if (!op)
            return fail("{} has no operation '{}'", (*c)->class_name(), *method);
        Arg arg;
        const Node* a = req.find("arg");
        const std::string what = fmt::format("\"arg\" (of {})", *method);
        // A null "arg" counts as none given.
        if (a && !a->is_null()) {
            switch (op->arg) {
            case ArgKind::None:
                return fail("{} takes no argument", *method);
            case ArgKind::Int: {
                // Asks for exactly the range of int, so the cast below can't change the value.
                auto v
                    = int_value(*a, what, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
                if (!v)
                    return fail(v.error());
                arg = Arg(static_cast<int>(*v));
                break;
            }
            case ArgKind::Float: {
                auto v = float_value(*a, what);
                if (!v)
                    return fail(v.error());
                arg = Arg(*v);
                break;
            }
            case ArgKind::Text: {
                auto v = text_value(*a, what);
                if (!v)
                    return fail(v.error());
                arg = Arg(std::move(*v));
                break;
            }
            case ArgKind::Object: {
                auto v = text_value(*a, what + ", an object path");
                if (!v)
                    return fail(v.error());
                // The path is resolved before the call, so a wrong one is a refused request and
                // the operation doesn't run.
                Object* t = w.find(*v);
                if (!t)
                    return fail("no object at '{}'", *v);
                arg = Arg(Ref<Object>(t));
                break;
            }
            }
        } else if (op->arg != ArgKind::None && op->arg != ArgKind::Object) {
            // Reached for Int, Float and Text. An operation that takes an object may be called
            // without "arg" and then gets the default Arg.
            return fail("{} needs an \"arg\" ({})", *method, arg_kind_name(op->arg));
        }
        // The count is taken before the call so that only an error added by it is reported, not an
        // older one still at the end of the list.
        const auto errors_before = w.script_errors().size();
        const bool ok = w.call(**c, *op, arg);
        Node n = Node::object();
        // A call that fails in the script still answers "ok": true, because the request itself was
        // carried out. Clients have to read "completed" as well.
        n.set("completed", ok);
        if (!ok && w.script_errors().size() > errors_before)
            n.set("script_error", w.script_errors().back());
        return n;
    });

    add("get", [&w](const Node& req) -> Result<Node> {
        auto t = field_target(w, req);
        if (!t)
            return fail(t.error());
        Node n = Node::object();
        // The order of the tests matters: `info` is null for the transform and for "enabled", so
        // both are dealt with before the branch that uses it.
        if (!t->component) {
            auto v = get_transform(*t->object, t->field);
            if (!v)
                return fail(v.error());
            n.set("value", std::move(*v));
            n.set("type", FieldCodec<Vec3>::name());
        } else if (t->field == "enabled") {
            n.set("value", t->component->enabled());
            n.set("type", FieldCodec<bool>::name());
        } else {
            n.set("value", t->info->save(*t->component));
            n.set("type", t->info->type_name);
        }
        return n;
    });

    add("set", [&w](const Node& req) -> Result<Node> {
        auto t = field_target(w, req);
        if (!t)
            return fail(t.error());
        auto value_field = required_value(req, "value");
        if (!value_field)
            return fail(value_field.error());
        const Node* value = *value_field;
        if (!t->component) {
            const std::string type = FieldCodec<Vec3>::name();
            // The type check comes first and names the request's own key, so a value of the wrong
            // shape is refused before set_transform sees it.
            if (auto r
                = check_fits(*value, type, fmt::format("\"value\" (Transform.{}, {})", t->field, type));
                !r)
                return fail(r.error());
            if (auto r = set_transform(w, *t->object, t->field, *value); !r)
                return fail(r.error());
        } else if (t->field == "enabled") {
            auto on = bool_value(*value, "\"value\" (enabled)");
            if (!on)
                return fail(on.error());
            // Goes through the component's setter, not a field loader, so there is nothing to
            // restore on this branch: the value is already known to be a bool.
            t->component->set_enabled(*on);
        } else {
            const std::string& type = t->info->type_name;
            const std::string what
                = fmt::format("\"value\" ({}.{}, {})", t->component->class_name(), t->field, type);
            // Catches values that don't fit the type. What it lets through can still fail while
            // loading, such as a path that names no object, and load_or_restore handles that.
            if (auto r = check_fits(*value, type, what); !r)
                return fail(r.error());
            const FieldInfo& info = *t->info;
            Component& c = *t->component;
            // info.save(c) is evaluated as an argument, before the load starts, so it holds the
            // value to go back to.
            auto r = load_or_restore(w, fmt::format("{}.{}", c.class_name(), t->field), *value, info.save(c),
                [&](const Node& v, LoadContext& ctx) { return info.load(c, v, ctx); });
            if (!r)
                return fail(r.error());
        }
        return Node::object();
    });

    add("activate", [&w](const Node& req) -> Result<Node> {
        auto o = object_at(w, req);
        if (!o)
            return fail(o.error());
        auto active = required_bool(req, "active");
        if (!active)
            return fail(active.error());
        (*o)->set_active(*active);
        Node n = Node::object();
        // Answers with the state in the hierarchy and not the flag just set, so it can be false
        // after switching on an object whose parent is inactive.
        n.set("active", (*o)->active_in_hierarchy());
        return n;
    });

    add("statics", [](const Node&) -> Result<Node> {
        Node by_class = Node::object();
        for (const auto& e : statics().entries()) {
            // Takes the class's object built so far, or a new one, adds the field and stores it
            // back. Entries A.x = 1 and A.y = 2 end up as {"A": {"x": 1, "y": 2}}, and entries of
            // one class needn't be adjacent.
            Node cls = by_class.find(e.cls) ? *by_class.find(e.cls) : Node::object();
            cls.set(e.field, e.get());
            by_class.set(e.cls, std::move(cls));
        }
        Node n = Node::object();
        n.set("statics", std::move(by_class));
        return n;
    });

    add("statics_set", [&w](const Node& req) -> Result<Node> {
        auto cls = required_text(req, "class");
        if (!cls)
            return fail(cls.error());
        auto field = required_text(req, "field");
        if (!field)
            return fail(field.error());
        auto value = required_value(req, "value");
        if (!value)
            return fail(value.error());
        const Statics::Entry* e = statics().find(*cls, *field);
        if (!e)
            return fail("no static {}.{}", *cls, *field);
        const std::string what = fmt::format("\"value\" ({}.{}, {})", *cls, *field, e->type_name);
        if (auto r = check_fits(**value, e->type_name, what); !r)
            return fail(r.error());
        // Works as "set" does for a field: the type has been checked, and e->get() supplies the
        // old value in case the load fails.
        auto r = load_or_restore(w, fmt::format("{}.{}", *cls, *field), **value, e->get(),
            [e](const Node& v, LoadContext& ctx) { return e->set(v, ctx); });
        if (!r)
            return fail(r.error());
        return Node::object();
    });

    // A finger drag, played by the FingerDrags system over the frames that
    // follow: press at "from" on the next frame, "frames" frames of movement
    // through the "via" points to "to", release on the frame after.
    add("drag", [&w](const Node& req) -> Result<Node> {
        // The system is optional in a game; without it there is nothing to play the gesture, so
        // the request is refused before its points are read.
        FingerDrags* fingers = w.get<FingerDrags>();
        if (!fingers)
            return fail("this game has no scripted fingers (FingerDrags) to drag with");
        FingerDrags::Gesture g;
        auto from = required_field(req, "from", "[x, y]");
        if (!from)
            return fail(from.error());
        auto a = point_value(**from, "\"from\"");
        if (!a)
            return fail(a.error());
        // Points go in as from, via, to, the order in which the finger passes them, so a gesture
        // always has at least two.
        g.points.push_back(*a);
        if (const Node* via = req.find("via")) {
            // Both the kind and the length are checked before a point is read. An absent "via"
            // gives a straight drag.
            if (!via->is_array() || via->items().size() > kMaxViaPoints)
                return fail("\"via\": expected a list of at most {} [x, y] points, got {}", kMaxViaPoints,
                    via->is_array() ? fmt::format("{} items", via->items().size())
                                    : std::string(via->kind_name()));
            for (const Node& p : via->items()) {
                auto v = point_value(p, "\"via\"");
                if (!v)
                    return fail(v.error());
                g.points.push_back(*v);
            }
        }
        auto to = required_field(req, "to", "[x, y]");
        if (!to)
            return fail(to.error());
        auto b = point_value(**to, "\"to\"");
        if (!b)
            return fail(b.error());
        g.points.push_back(*b);
        auto frames = optional_int64(req, "frames", 1, kMaxFramesPerRequest);
        if (!frames)
            return fail(frames.error());
        g.frames = frames->value_or(10);
        auto id = optional_int64(req, "id", 0, std::numeric_limits<std::int32_t>::max());
        if (!id)
            return fail(id.error());
        g.id = id->value_or(0);
        // The id and frame count are copied for the reply because the gesture is moved into
        // start() below.
        const long long finger = g.id;
        const std::int64_t moves = g.frames;
        // The gesture is complete and checked by now, so a refusal here is the system's own and
        // its error is passed on.
        if (auto r = fingers->start(std::move(g)); !r)
            return fail(r.error());
        Node n = Node::object();
        n.set("id", static_cast<std::int64_t>(finger));
        // The press and the release take a frame each on top of the movement: the default of 10
        // answers 12, the number of frames to run for the whole drag.
        n.set("frames", moves + 2);
        return n;
    });

    add("time", [&w](const Node& req) -> Result<Node> {
        auto scale = optional_float(req, "scale", 0, kMaxTimeScale);
        if (!scale)
            return fail(scale.error());
        // Tests whether a scale was given, not whether it is non-zero, so 0 is set like any other
        // value. Without one the operation only reports the clock.
        if (*scale)
            w.set_time_scale(**scale);
        Node n = Node::object();
        n.set("scale", static_cast<double>(w.time().scale));
        n.set("game_time", w.time().game_time);
        n.set("real_time", w.time().real_time);
        n.set("frame", static_cast<std::int64_t>(w.time().frame));
        return n;
    });

    add("log", [](const Node& req) -> Result<Node> {
        auto s = optional_int64(req, "since", 0, std::numeric_limits<std::int64_t>::max());
        if (!s)
            return fail(s.error());
        // The range check above has refused negative numbers, so the cast to unsigned can't turn
        // -1 into a huge sequence number.
        const auto since = static_cast<std::uint64_t>(s->value_or(0));
        Node lines = Node::array();
        for (const auto& l : log::lines_since(since)) {
            Node e = Node::object();
            e.set("seq", static_cast<std::int64_t>(l.seq));
            e.set("level", l.level);
            e.set("module", l.module);
            e.set("text", l.text);
            lines.push(std::move(e));
        }
        Node n = Node::object();
        n.set("lines", std::move(lines));
        // Sent even when "lines" is empty, so the client still learns how far the log has got.
        n.set("last", static_cast<std::int64_t>(log::last_seq()));
        return n;
    });

    add("quit", [this](const Node&) -> Result<Node> {
        // Only raises the request, so this reply is still written. Later "step" and "advance"
        // requests see the flag and run no frames.
        m_world.request_quit();
        return Node::object();
    });
}

} // namespace engine::automation

/*
 * Loads, runs and describes stored calls: an operation, on a component, of an object. Loading
 * checks the class, operation and argument kind against the registry at once, but leaves object
 * paths to the load context, whose deferred callbacks fill in the target and any object argument
 * later. Running looks the component and operation up again by name, so a binding whose object or
 * component has since gone is logged and passed over.
 */
#include "platform/core/binding.h"

#include "platform/core/log.h"
#include "platform/core/world.h"

namespace engine {

Result<void> FieldCodec<Binding>::load(Binding& v, const Node& n, LoadContext& ctx)
{
    if (!n.is_object())
        return fail(ctx.error_at(n, fmt::format("expected a binding object, found {}", n.kind_name())));
    // Rejecting unknown keys turns a typo such as "args" into an error at that value, instead of a
    // binding that loads without its argument.
    for (const auto& [key, value] : n.members())
        if (key != "target" && key != "component" && key != "operation" && key != "arg")
            return fail(ctx.error_at(value, fmt::format("unknown binding key '{}'", key)));
    const Node* target = n.find("target");
    const Node* comp = n.find("component");
    const Node* op = n.find("operation");
    if (!target || !target->is_string())
        return fail(ctx.error_at(n, "a binding needs a \"target\" object path"));
    if (!comp || !comp->is_string())
        return fail(ctx.error_at(n, "a binding needs a \"component\" class name"));
    if (!op || !op->is_string())
        return fail(ctx.error_at(n, "a binding needs an \"operation\" name"));
    v.component = comp->as_string();
    v.operation = op->as_string();
    const ClassInfo* cls = registry().find(v.component);
    if (!cls)
        return fail(ctx.error_at(*comp, fmt::format("unknown class '{}'", v.component)));
    const OpInfo* info = cls->find_operation(v.operation);
    if (!info)
        return fail(
            ctx.error_at(*op, fmt::format("class {} has no operation '{}'", v.component, v.operation)));

    const Node* arg = n.find("arg");
    const ArgKind want = info->arg;
    // Takes the node to blame: a missing or null argument is reported at the binding itself, a
    // mismatched one at the argument.
    const auto wrong = [&](const Node& at) {
        return fail(ctx.error_at(at,
            fmt::format("operation {}.{} takes {} argument", v.component, v.operation,
                want == ArgKind::None ? std::string("no") : std::string("an ") + arg_kind_name(want))));
    };
    // The range test comes before the casts below and depends on the wanted kind. For other kinds
    // the range text stays empty, and the kind tests below turn the number down.
    if (arg && arg->is_number()) {
        const std::string range = want == ArgKind::Int ? detail::int_range_error(*arg)
            : want == ArgKind::Float                   ? detail::float_range_error(*arg)
                                                       : std::string();
        if (!range.empty())
            return fail(ctx.error_at(*arg, range));
    }
    // Absent and null mean the same. Int, float and text operations must have a value, while an
    // object argument may be left out.
    if (!arg || arg->is_null()) {
        if (want != ArgKind::None && want != ArgKind::Object)
            return wrong(n);
    } else if (want == ArgKind::Int && arg->is_int()) {
        v.arg = Arg(static_cast<int>(arg->as_int()));
    } else if (want == ArgKind::Float && arg->is_number()) {
        v.arg = Arg(static_cast<float>(arg->as_number()));
    } else if (want == ArgKind::Text && arg->is_string()) {
        v.arg = Arg(arg->as_string());
    } else if (want == ArgKind::Object && arg->is_string()) {
        // An empty reference goes in first, so the argument already holds the right type before
        // the callback supplies the object.
        v.arg = Arg(Ref<Object>());
        Binding* slot = &v;
        ctx.defer_object(*arg, [slot](Object* o) -> Result<void> {
            slot->arg = Arg(Ref<Object>(o));
            return {};
        });
    } else {
        return wrong(*arg);
    }

    // The callback keeps raw pointers to the binding, the target node and the context, so they
    // must stay where they are until it has run. Growing a list that holds the binding by value
    // would move it and leave the slot dangling.
    Binding* slot = &v;
    const Node* at = target;
    LoadContext* c = &ctx;
    ctx.defer_object(*target, [slot, at, c, cls](Object* o) -> Result<void> {
        slot->target = o;
        // The component check has to wait for the resolved object. A null object passes here and
        // leaves the target empty.
        if (o && !o->get_component(*cls))
            return fail(
                c->error_at(*at, fmt::format("object {} has no {} for this binding", o->path(), cls->name)));
        return {};
    });
    return {};
}

void invoke_bindings(World& world, const List<Binding>& bindings)
{
    // Copy first: a binding may destroy the list's owner.
    const std::vector<Binding> copy(bindings.begin(), bindings.end());
    for (const Binding& b : copy) {
        // Resolved at each binding's turn, because an earlier call may have destroyed this target;
        // the copied weak handle then reads null.
        Object* target = b.target.get();
        const ClassInfo* cls = registry().find(b.component);
        Component* c = target && cls ? target->get_component(*cls) : nullptr;
        if (!c) {
            log::get("core")->warn("binding {}.{}: target {} is gone; skipped", b.component, b.operation,
                target ? target->path() : std::string("(destroyed)"));
            continue;
        }
        if (const OpInfo* op = cls->find_operation(b.operation))
            world.call(*c, *op, b.arg, "button");
    }
}

Node describe_binding(const Binding& b)
{
    Node n = Node::object();
    n.set("target", detail::save_ref(b.target.get()));
    n.set("component", b.component);
    n.set("operation", b.operation);
    // An argument of another type writes no "arg" key, which load reads as no argument.
    std::visit(
        [&](const auto& v) {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V,
                              int> || std::is_same_v<V, float> || std::is_same_v<V, std::string>)
                n.set("arg", Node(v));
            else if constexpr (std::is_same_v<V, Ref<Object>>)
                n.set("arg", detail::save_ref(v.get()));
        },
        b.arg.value);
    return n;
}

} // namespace engine

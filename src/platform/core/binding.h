// src/platform/core/binding.h
#pragma once

#include <string>

#include "platform/core/reflection.h"

namespace engine {

class World;

// A persistent call set in content: which operation of which behaviour on
// which object a button (or any event list) runs, with its argument.
//   {"target": "Canvas/menu", "component": "mainManu", "operation": "play", "arg": 3}
// The loader checks the target, class, operation and argument kind.
struct Binding {
    Ref<Object> target;
    std::string component;
    std::string operation;
    Arg arg;
};

// Runs each binding in order, each inside the error boundary; a missing
// target is logged and the rest still run.
void invoke_bindings(World& world, const List<Binding>& bindings);

// For automation: the binding as a JSON object.
Node describe_binding(const Binding& b);

template <> struct FieldCodec<Binding> {
    static constexpr FieldKind kind = FieldKind::ObjectRef;
    static std::string name() { return "binding"; }
    static Result<void> load(Binding& v, const Node& n, LoadContext& ctx);
    static Node save(const Binding& v) { return describe_binding(v); }
    static void remap(Binding& v, const RemapFn& f)
    {
        FieldCodec<Ref<Object>>::remap(v.target, f);
        if (auto* r = std::get_if<Ref<Object>>(&v.arg.value))
            FieldCodec<Ref<Object>>::remap(*r, f);
    }
};

} // namespace engine

// The store's automation ops: every key with its type and value, and
// writing one.
#include "platform/automation/automation.h"
#include "platform/store/progress_store.h"

namespace engine::store {

using content::Node;

// Both handlers keep a reference to world, so it must outlive their registration. They look the
// store up on each request instead of once here, so with no store a request answers an error.
void add_automation_ops(automation::Protocol& protocol, World& world)
{
    protocol.add("store", [&world](const Node&) -> Result<Node> {
        ProgressStore* store = world.get<ProgressStore>();
        if (!store)
            return fail("there is no progress store");
        Node keys = Node::array();
        // entries() copies the in-memory values, so the listing also holds values that a failed
        // write left unsaved.
        for (const auto& [key, value] : store->entries()) {
            Node e = Node::object();
            e.set("key", key);
            std::visit(
                [&](const auto& v) {
                    using V = std::decay_t<decltype(v)>;
                    // The last arm takes whatever is neither int nor float: a new alternative in
                    // Value would be listed as "text" until it gets its own arm.
                    e.set("type",
                        std::is_same_v<V, int>         ? "int"
                            : std::is_same_v<V, float> ? "float"
                                                       : "text");
                    e.set("value", Node(v));
                },
                value);
            keys.push(std::move(e));
        }
        Node n = Node::object();
        n.set("keys", std::move(keys));
        return n;
    });
    protocol.add("store_set", [&world](const Node& req) -> Result<Node> {
        ProgressStore* store = world.get<ProgressStore>();
        if (!store)
            return fail("there is no progress store");
        auto key = automation::required_text(req, "key");
        if (!key)
            return fail(key.error());
        // The final else below handles "text" without naming it, so a type added here needs its
        // own branch too. The key's present type is not consulted: storing "text" under an int key
        // changes its type.
        auto type = automation::required_choice(req, "type", { "int", "float", "text" });
        if (!type)
            return fail(type.error());
        // The value must fit the stored type as it is: nothing is wrapped,
        // overflowed or written in part.
        Result<void> r;
        if (*type == "int") {
            auto v = automation::required_int<int>(req, "value");
            if (!v)
                return fail(v.error());
            r = store->set_int(*key, *v);
        } else if (*type == "float") {
            auto v = automation::required_float(req, "value");
            if (!v)
                return fail(v.error());
            r = store->set_float(*key, *v);
        } else {
            auto v = automation::required_text(req, "value");
            if (!v)
                return fail(v.error());
            r = store->set_text(*key, *v);
        }
        // An error here does not mean nothing changed. A session-only store, for example, refuses
        // to call the write saved but keeps the value in memory, so a following "store" request
        // lists it.
        if (!r)
            return fail(r.error());
        return Node::object();
    });
}

} // namespace engine::store

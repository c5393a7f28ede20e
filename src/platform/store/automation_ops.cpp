// The store's automation ops: every key with its type and value, and
// writing one.
#include "platform/automation/automation.h"
#include "platform/store/progress_store.h"

namespace engine::store {

using content::Node;

void add_automation_ops(automation::Protocol& protocol, World& world)
{
    protocol.add("store", [&world](const Node&) -> Result<Node> {
        ProgressStore* store = world.get<ProgressStore>();
        if (!store)
            return fail("there is no progress store");
        Node keys = Node::array();
        for (const auto& [key, value] : store->entries()) {
            Node e = Node::object();
            e.set("key", key);
            std::visit(
                [&](const auto& v) {
                    using V = std::decay_t<decltype(v)>;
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
        const Node* key = req.find("key");
        const Node* type = req.find("type");
        const Node* value = req.find("value");
        if (!key || !key->is_string() || !type || !type->is_string() || !value)
            return fail("store_set needs \"key\", \"type\" (int, float or text) and \"value\"");
        Result<void> r;
        if (type->as_string() == "int" && value->is_int())
            r = store->set_int(key->as_string(), static_cast<int>(value->as_int()));
        else if (type->as_string() == "float" && value->is_number())
            r = store->set_float(key->as_string(), static_cast<float>(value->as_number()));
        else if (type->as_string() == "text" && value->is_string())
            r = store->set_text(key->as_string(), value->as_string());
        else
            return fail("\"value\" does not match type '{}' (int, float or text)", type->as_string());
        if (!r)
            return fail(r.error());
        return Node::object();
    });
}

} // namespace engine::store

// The services' automation ops: what the game sent to analytics, the
// adverts it asked for (and finishing a rewarded one), remote-configuration
// keys, and what it asked of the operating system.
#include "platform/automation/automation.h"
#include "platform/services/services.h"

namespace engine::services {
using content::Node;

// Each handler keeps a reference to the world, so the world must outlive the protocol's use of
// these ops. No service pointer is kept: every request looks its service up again and answers with
// an error when that gives null.
void add_automation_ops(automation::Protocol& protocol, World& world)
{
    // Handlers capture this by value, because they run after this function has returned and a
    // reference to the local would dangle. The argument starts the message: "the analytics" gives
    // "the analytics service is switched off", which is also the answer when the world has no
    // Services at all.
    const auto absent = [](const char* what) { return fail("{} service is switched off", what); };
    protocol.add("events", [&world, absent](const Node&) -> Result<Node> {
        auto* a = analytics(world);
        if (!a)
            return absent("the analytics");
        Node list = Node::array();
        // Reading does not drain the list, so a second request returns the earlier events again,
        // in the same order.
        for (const auto& e : a->events()) {
            Node ev = Node::object();
            ev.set("name", e.name);
            Node params = Node::object();
            for (const auto& [k, v] : e.params)
                params.set(k, v);
            ev.set("params", std::move(params));
            ev.set("real_time", e.real_time);
            list.push(std::move(ev));
        }
        Node n = Node::object();
        n.set("events", std::move(list));
        return n;
    });
    protocol.add("ads", [&world, absent](const Node&) -> Result<Node> {
        auto* ads = adverts(world);
        if (!ads)
            return absent("the advertising");
        Node list = Node::array();
        for (const auto& r : ads->requests()) {
            Node e = Node::object();
            e.set("kind", std::string(to_string(r.kind)));
            e.set("time", r.real_time);
            e.set("outcome", std::string(to_string(r.outcome)));
            e.set("end", std::string(to_string(r.end)));
            list.push(std::move(e));
        }
        Node n = Node::object();
        n.set("requests", std::move(list));
        // "on_show" is present only while there is a current advert, so a client must test for the
        // key before reading it.
        if (auto cur = ads->current()) {
            Node c = Node::object();
            c.set("kind", std::string(to_string(cur->kind)));
            c.set("seconds_left", cur->seconds_left);
            c.set("can_close", cur->can_close);
            n.set("on_show", std::move(c));
        }
        return n;
    });
    protocol.add("ad_finish", [&world, absent](const Node& req) -> Result<Node> {
        auto* ads = adverts(world);
        if (!ads)
            return absent("the advertising");
        auto watched = automation::required_bool(req, "watched");
        if (!watched)
            return fail(watched.error());
        if (!ads->finish(*watched))
            return fail("no rewarded advert is on show");
        // The reward is not paid inside this request: a client must let a frame run before looking
        // for its effect. The text is fixed, so it comes back for a false "watched" too.
        Node n = Node::object();
        n.set("note", "a watched advert's reward is delivered on the next frame");
        return n;
    });
    protocol.add("ad_show", [&world, absent](const Node& req) -> Result<Node> {
        auto* ads = adverts(world);
        if (!ads)
            return absent("the advertising");
        auto kind = automation::required_choice(
            req, "kind", { "interstitial", "app_open", "rewarded", "banner", "hide_banner" });
        if (!kind)
            return fail(kind.error());
        const std::string& k = *kind;
        // required_choice has ruled out other words, so the last branch stands for "hide_banner"
        // alone. A choice added to the list without its own branch here would hide the banner.
        if (k == "interstitial")
            ads->request_interstitial();
        else if (k == "app_open")
            ads->request_app_open();
        else if (k == "rewarded")
            ads->show_rewarded();
        else if (k == "banner")
            ads->show_banner();
        else
            ads->hide_banner();
        // The empty reply says only that the request was passed on, not whether an advert came of
        // it.
        return Node::object();
    });
    protocol.add("remote_config", [&world, absent](const Node& req) -> Result<Node> {
        auto* rc = remote_config(world);
        if (!rc)
            return absent("the remote-configuration");
        auto key = automation::required_text(req, "key");
        if (!key)
            return fail(key.error());
        auto value = automation::required_bool(req, "value");
        if (!value)
            return fail(value.error());
        rc->set(*key, *value);
        return Node::object();
    });
    protocol.add("os", [&world, absent](const Node&) -> Result<Node> {
        auto* os = operating_system(world);
        if (!os)
            return absent("the operating-system");
        Node links = Node::array();
        for (const auto& l : os->links()) {
            Node e = Node::object();
            e.set("url", l.url);
            e.set("opened", l.opened);
            e.set("reason", l.reason);
            links.push(std::move(e));
        }
        Node shares = Node::array();
        for (const auto& sh : os->shares()) {
            Node e = Node::object();
            e.set("text", sh.text);
            // These two keys are set for every share, empty when it lacked them; "fields" below
            // holds just what was given, so it tells a missing subject from an empty one.
            for (const char* key : { "subject", "title" }) {
                const auto f = sh.fields.find(key);
                e.set(key, f != sh.fields.end() ? f->second : std::string());
            }
            Node fields = Node::object();
            for (const auto& [k, v] : sh.fields)
                fields.set(k, v);
            e.set("fields", std::move(fields));
            e.set("via", sh.via);
            shares.push(std::move(e));
        }
        Node n = Node::object();
        n.set("links", std::move(links));
        n.set("shares", std::move(shares));
        n.set("quit_requests", os->quit_requests());
        return n;
    });
}

} // namespace engine::services

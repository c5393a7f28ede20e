// The UI's automation ops: find (with the widget's screen rectangle),
// click and tap through the event system, as a finger would.
#include "platform/automation/automation.h"
#include "platform/ui/advert_overlay.h"
#include "platform/ui/event_system.h"
#include "platform/ui/layout.h"
#include "platform/ui/screen_keyboard.h"
#include "platform/ui/ui.h"

namespace engine::ui {
namespace {

using content::Node;

// Automation's clicks and taps use their own pointer: neither the mouse
// (-1) nor a finger (>= 0), so they never end a real press.
constexpr long long kAutomationPointer = -2;

std::string path_of(const Ref<Object>& o)
{
    return o ? o->path() : std::string();
}

// A press and a release at one point, through the event system, now.
Result<Node> tap_at(World& world, Vec2 at)
{
    EventSystem* system = world.get<EventSystem>();
    if (!system)
        return fail("there is no UI event system in this game");
    EventSystem& events = *system;
    using K = PointerEvent::Kind;
    const auto down = events.dispatch(world, { { K::Press, kAutomationPointer, at } }).front();
    if (!down.delivered) {
        if (!down.hit)
            return fail("nothing clickable at ({}, {}): no UI target there", at.x, at.y);
        if (const PointerTarget* t = down.target.get())
            return fail("nothing clickable at ({}, {}): {} on {} is not interactable", at.x, at.y,
                t->class_name(), t->object().path());
        return fail("nothing clickable at ({}, {}): {} is on top there and takes no clicks", at.x, at.y,
            path_of(down.hit));
    }
    const PointerTarget* t = down.target.get();
    const std::string target_path = t ? t->object().path() : std::string();
    const std::string component = t ? t->class_name() : std::string();
    const auto up = events.dispatch(world, { { K::Release, kAutomationPointer, at } }).front();
    Node n = Node::object();
    n.set("x", at.x);
    n.set("y", at.y);
    n.set("hit", path_of(down.hit));
    n.set("target", target_path);
    n.set("component", component);
    n.set("clicked", up.clicked);
    return n;
}

// While an advert card is up, automation taps and clicks land on it, as a
// finger would (a click never hits its button).
std::optional<Result<Node>> on_card(World& world, Vec2 at)
{
    if (!world.get<AdvertOverlay>())
        return std::nullopt;
    return AdvertOverlay::tap(world, at);
}

} // namespace

void add_automation_ops(automation::Protocol& protocol, World& world)
{
    // find by path also answers the widget's screen rectangle (drawable
    // pixels, origin top-left) when it is laid out on an active canvas, so a
    // test can tap it as a finger would.
    protocol.add("find", [&world, inner = protocol.handler("find")](const Node& req) -> Result<Node> {
        auto answer = inner(req);
        const Node* path = req.find("path");
        if (!answer || !path || !path->is_string())
            return answer;
        if (const Object* o = world.find(path->as_string()); o && o->active_in_hierarchy()) {
            const UiLayout layout = UiLayout::build(world, world.input().screen_size);
            if (const UiNode* node = layout.find(*o)) {
                Node r = Node::object();
                r.set("x", node->rect.x);
                r.set("y", node->rect.y);
                r.set("w", node->rect.z);
                r.set("h", node->rect.w);
                answer->set("rect", std::move(r));
            }
        }
        return answer;
    });
    protocol.add("click", [&world](const Node& req) -> Result<Node> {
        auto path = automation::required_text(req, "path");
        if (!path)
            return fail(path.error());
        Object* o = world.find(*path);
        if (!o)
            return fail("no object at path '{}'", *path);
        if (!o->active_in_hierarchy())
            return fail("{} is inactive", o->path());
        const UiLayout layout = UiLayout::build(world, world.input().screen_size);
        const UiNode* node = layout.find(*o);
        if (!node)
            return fail("{} is not on an active canvas", o->path());
        const Vec4 r = node->rect;
        if (auto card = on_card(world, glm::vec2(-1)))
            return std::move(*card);
        return tap_at(world, { r.x + r.z * 0.5f, r.y + r.w * 0.5f });
    });
    protocol.add("tap", [&world](const Node& req) -> Result<Node> {
        // Pixels from the top left; off-screen points hit nothing.
        auto x = automation::required_float(req, "x");
        if (!x)
            return fail(x.error());
        auto y = automation::required_float(req, "y");
        if (!y)
            return fail(y.error());
        const Vec2 at(*x, *y);
        if (auto card = on_card(world, at))
            return std::move(*card);
        return tap_at(world, at);
    });
    // The on-screen keyboard: whether the device wants it (`screen` sets it,
    // as --screen-keyboard does), whether one is up, and the field edited.
    protocol.add("keyboard", [&world](const Node& req) -> Result<Node> {
        EventSystem* events = world.get<EventSystem>();
        if (!events)
            return fail("there is no UI event system in this game");
        auto screen = automation::optional_bool(req, "screen");
        if (!screen)
            return fail(screen.error());
        if (*screen)
            events->set_screen_keyboard(**screen);
        bool shown = false;
        std::string keys;
        const UiLayout layout = UiLayout::build(world, world.input().screen_size);
        for (const UiNode& n : layout.nodes())
            if (const auto* k = n.object->get_component<ScreenKeyboard>(); k && k->shown()) {
                shown = true;
                keys = n.object->path();
            }
        Node n = Node::object();
        n.set("screen", events->screen_keyboard());
        n.set("shown", shown);
        n.set("keyboard", keys);
        const InputField* f = events->focused();
        n.set("field", f ? f->object().path() : std::string());
        n.set("text", f ? f->text() : std::string());
        return n;
    });
    // The advert card's button on screen (drawable pixels), for tests that tap it.
    if (auto inner = protocol.handler("ads")) {
        protocol.add("ads", [&world, inner](const Node& req) -> Result<Node> {
            auto answer = inner(req);
            if (!answer || !world.get<AdvertOverlay>())
                return answer;
            if (const Node* on_show = answer->find("on_show")) {
                Node shown = *on_show;
                const glm::vec4 b = AdvertOverlay::button_rect(glm::ivec2(world.input().screen_size));
                Node r = Node::object();
                r.set("x", b.x);
                r.set("y", b.y);
                r.set("w", b.z);
                r.set("h", b.w);
                shown.set("button", std::move(r));
                answer->set("on_show", std::move(shown));
            }
            return answer;
        });
    }
}

} // namespace engine::ui

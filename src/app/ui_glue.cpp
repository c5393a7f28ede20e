// Canvases, widgets and the UI event system inside the game.
#include "app/app.h"
#include "app/modules.h"
#include "platform/physics/kit.h"
#include "platform/render/render_system.h"
#include "platform/ui/event_system.h"
#include "platform/ui/steering_wheel.h"
#include "platform/ui/touch_area.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_pass.h"

namespace app {
namespace {

using engine::content::Node;
namespace ui = engine::ui;

// Automation's clicks and taps use their own pointer: neither the mouse
// (-1) nor a finger (>= 0), so they never end a real press.
constexpr long long kAutomationPointer = -2;

// Feeds the on-screen pedals, arrows and wheel to the vehicle kit's input
// each frame. An empty widget field is not fed; an empty kit means the
// first active MobileInput.
class KitTouchInput final : public engine::Behaviour {
public:
    engine::Ref<engine::physics::MobileInput> kit;
    engine::Ref<ui::TouchArea> left, right, throttle, brake, handbrake;
    engine::Ref<ui::SteeringWheel> wheel;

    static void reflect(engine::ClassBuilder<KitTouchInput>& c)
    {
        c.field("kit", &KitTouchInput::kit)
            .field("left", &KitTouchInput::left)
            .field("right", &KitTouchInput::right)
            .field("throttle", &KitTouchInput::throttle)
            .field("brake", &KitTouchInput::brake)
            .field("handbrake", &KitTouchInput::handbrake)
            .field("wheel", &KitTouchInput::wheel);
    }

private:
    void on_frame() override
    {
        engine::physics::MobileInput* m
            = kit ? kit.get() : world().find_first<engine::physics::MobileInput>();
        // With the kit field empty and no active input in the world, the frame is skipped. The
        // lookup is repeated on each frame, so feeding starts as soon as one appears.
        if (!m)
            return;
        // Each row pairs the button name passed to the kit with the address of the field, so no
        // reference is copied per frame.
        const std::pair<const char*, const engine::Ref<ui::TouchArea>*> buttons[]
            = { { "left", &left }, { "right", &right }, { "throttle", &throttle }, { "brake", &brake },
                  { "handbrake", &handbrake } };
        // The state is written on every frame, not just on changes. A widget that is disabled or
        // deactivated while held sends false, so its pedal does not stay down.
        for (const auto& [name, area] : buttons)
            if (const ui::TouchArea* a = area->get())
                m->set_touch_button(name, a->is_pressed() && a->is_active_and_enabled());
        // An inactive wheel feeds 0, so hiding it mid-turn does not leave the last steering value
        // applied.
        if (const ui::SteeringWheel* w = wheel.get())
            m->set_wheel(w->is_active_and_enabled() ? w->value() : 0.0f);
    }
};

// Holds the event system by value. The world's system list and the click and tap handlers refer to
// it, so the module must outlive their use.
class UiModule final : public Module {
public:
    ui::EventSystem events;
};

std::string path_of(const engine::Ref<engine::Object>& o)
{
    return o ? o->path() : std::string();
}

// A press and a release at one point, through the event system, now.
engine::Result<Node> tap_at(engine::World& world, ui::EventSystem& events, engine::Vec2 at)
{
    using K = engine::PointerEvent::Kind;
    // One event goes in, so front() is its outcome. If the press is not delivered, the function
    // fails here and sends no release. The three messages tell apart nothing hit, a target that is
    // not interactable, and an object on top that takes no clicks.
    const auto down = events.dispatch(world, { { K::Press, kAutomationPointer, at } }).front();
    if (!down.delivered) {
        if (!down.hit)
            return engine::fail("nothing clickable at ({}, {}): no UI target there", at.x, at.y);
        if (const ui::PointerTarget* t = down.target.get())
            return engine::fail("nothing clickable at ({}, {}): {} on {} is not interactable", at.x, at.y,
                t->class_name(), t->object().path());
        return engine::fail("nothing clickable at ({}, {}): {} is on top there and takes no clicks", at.x,
            at.y, path_of(down.hit));
    }
    // The target's path and class are copied to strings before the release is dispatched, because
    // the release can run click handlers that change or remove the target.
    const ui::PointerTarget* t = down.target.get();
    const std::string target_path = t ? t->object().path() : std::string();
    const std::string component = t ? t->class_name() : std::string();
    const auto up = events.dispatch(world, { { K::Release, kAutomationPointer, at } }).front();
    Node n = Node::object();
    n.set("x", at.x);
    n.set("y", at.y);
    n.set("hit", path_of(down.hit));
    n.set("target", target_path);
    n.set("component", component);
    // Comes from the release, not the press: a delivered press can still answer clicked false.
    n.set("clicked", up.clicked);
    return n;
}

void add_ops(App& app, ui::EventSystem& events)
{
    engine::World& world = app.world();
    // find by path also answers the widget's screen rectangle (drawable
    // pixels, origin top-left) when it is laid out on an active canvas, so a
    // test can tap it as a finger would.
    app.protocol().add(
        "find", [&world, inner = app.protocol().handler("find")](const Node& req) -> engine::Result<Node> {
            auto answer = inner(req);
            const Node* path = req.find("path");
            if (!answer || !path || !path->is_string())
                return answer;
            if (const engine::Object* o = world.find(path->as_string()); o && o->active_in_hierarchy()) {
                // Built anew for each request, so the rectangle reflects the hierarchy and screen
                // size of this moment.
                const ui::UiLayout layout = ui::UiLayout::build(world, world.input().screen_size);
                // An object outside the layout keeps the plain answer, without "rect", and is not
                // an error.
                if (const ui::UiNode* node = layout.find(*o)) {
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
    app.protocol().add("click", [&world, &events](const Node& req) -> engine::Result<Node> {
        const Node* path = req.find("path");
        if (!path || !path->is_string())
            return engine::fail("click needs a text \"path\"");
        engine::Object* o = world.find(path->as_string());
        if (!o)
            return engine::fail("no object at path '{}'", path->as_string());
        if (!o->active_in_hierarchy())
            return engine::fail("{} is inactive", o->path());
        const ui::UiLayout layout = ui::UiLayout::build(world, world.input().screen_size);
        const ui::UiNode* node = layout.find(*o);
        if (!node)
            return engine::fail("{} is not on an active canvas", o->path());
        // The rectangle holds x, y, width, height, so (100, 40, 200, 60) is tapped at (200, 70).
        // Whatever is on top at that centre receives the press, which may be another widget;
        // "target" in the answer names the one that did.
        const engine::Vec4 r = node->rect;
        return tap_at(world, events, { r.x + r.z * 0.5f, r.y + r.w * 0.5f });
    });
    app.protocol().add("tap", [&world, &events](const Node& req) -> engine::Result<Node> {
        const Node* x = req.find("x");
        const Node* y = req.find("y");
        if (!x || !x->is_number() || !y || !y->is_number())
            return engine::fail("tap needs numbers \"x\" and \"y\" (pixels from the top left)");
        return tap_at(
            world, events, { static_cast<float>(x->as_number()), static_cast<float>(y->as_number()) });
    });
}

} // namespace

void register_ui(engine::Registry& r)
{
    ui::register_classes(r);
    r.add<KitTouchInput>("KitTouchInput");
}

// Call once the protocol has its "find" handler, since add_ops extends it.
void install_ui(App& app)
{
    auto& m = app.add_module(std::make_unique<UiModule>());
    app.world().add_system(m.events);
    // Without a render system nothing is drawn, but events and the automation operations are still
    // installed.
    if (engine::render::RenderSystem* rs = app.render_system()) {
        engine::World& world = app.world();
        rs->add_ui_pass(
            [&world](engine::render::Frame& f, glm::ivec2 drawable) { ui::draw_ui(world, f, drawable); });
    }
    add_ops(app, m.events);
}

} // namespace app

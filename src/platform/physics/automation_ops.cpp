// The vehicle kit's automation ops: `drive` (the player's controls as a
// gamepad gives them) and `kit` (the control scheme and the player's car).
#include <cmath>

#include "platform/automation/automation.h"
#include "platform/physics/physics_system.h"

namespace engine::physics {
namespace {

using content::Node;

Result<float> number(const Node& req, const char* key, float lo, float hi)
{
    const Node* n = req.find(key);
    if (!n)
        return 0.0f;
    if (!n->is_number() || !std::isfinite(n->as_number()))
        return fail("\"{}\" is a number from {} to {}", key, lo, hi);
    const double v = n->as_number();
    if (v < lo || v > hi)
        return fail("\"{}\" is a number from {} to {} (got {})", key, lo, hi, v);
    return static_cast<float>(v);
}

Node describe_kit(const PhysicsSystem& s)
{
    Node n = Node::object();
    const MobileInput* mi = s.mobile_input();
    const int mode = mi ? mi->mode() : 0;
    n.set("mode", mode);
    n.set("mode_name", std::string(input_mode_name(mode)));
    n.set("controls_shown", mi && mi->controls_shown());
    n.set("has_input", mi != nullptr);
    const CarController* car = s.player_car();
    n.set("has_car", car != nullptr);
    n.set("input", car && car->input_enabled());
    n.set("speed_kmh", car ? static_cast<double>(car->speed_kmh()) : 0.0);
    if (car) {
        n.set("car", car->object().path());
        n.set("engine_pitch", static_cast<double>(car->engine_pitch()));
        n.set("engine_volume", static_cast<double>(car->engine_volume()));
        n.set("high_beam", car->high_beam());
        n.set("low_beam", car->low_beam());
    }
    return n;
}

} // namespace

void add_automation_ops(automation::Protocol& protocol, World& world)
{
    // The player's controls as a gamepad gives them; wins over every device
    // until {"release": true}.
    protocol.add("drive", [&world](const Node& req) -> Result<Node> {
        if (const Node* r = req.find("release"); r && r->is_bool() && r->as_bool()) {
            world.input().drive_override.reset();
            Node n = Node::object();
            n.set("released", true);
            return n;
        }
        auto throttle = number(req, "throttle", -1, 1);
        auto brake = number(req, "brake", 0, 1);
        auto steer = number(req, "steer", -1, 1);
        if (!throttle)
            return fail(throttle.error());
        if (!brake)
            return fail(brake.error());
        if (!steer)
            return fail(steer.error());
        bool handbrake = false;
        if (const Node* h = req.find("handbrake")) {
            if (!h->is_bool())
                return fail("\"handbrake\" is true or false");
            handbrake = h->as_bool();
        }
        world.input().drive_override = DriveAxes { *throttle, *brake, *steer, handbrake };
        Node n = Node::object();
        n.set("throttle", static_cast<double>(*throttle));
        n.set("brake", static_cast<double>(*brake));
        n.set("steer", static_cast<double>(*steer));
        n.set("handbrake", handbrake);
        return n;
    });

    // The kit's state; with "mode" (number or name) or "input" (bool), sets
    // them first.
    protocol.add("kit", [&world](const Node& req) -> Result<Node> {
        PhysicsSystem* system = PhysicsSystem::of(&world);
        if (!system)
            return fail("there is no physics in this game");
        if (const Node* m = req.find("mode")) {
            MobileInput* mi = system->mobile_input();
            if (!mi)
                return fail("no active MobileInput in the loaded scenes");
            std::optional<int> mode;
            if (m->is_int())
                mode = static_cast<int>(m->as_int());
            else if (m->is_string())
                mode = input_mode_from_name(m->as_string());
            if (!mode || input_mode_name(*mode).empty())
                return fail("\"mode\" is 0/\"buttons\", 1/\"wheel\" or 2/\"tilt\"");
            mi->set_mode(*mode);
        }
        if (const Node* in = req.find("input")) {
            CarController* car = system->player_car();
            if (!car)
                return fail("no active CarController in the loaded scenes");
            if (!in->is_bool())
                return fail("\"input\" is true or false");
            car->set_input_enabled(in->as_bool());
        }
        return describe_kit(*system);
    });
}

} // namespace engine::physics

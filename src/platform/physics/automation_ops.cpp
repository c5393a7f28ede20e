// The vehicle kit's automation ops: `drive` (the player's controls as a
// gamepad gives them) and `kit` (the control scheme and the player's car).
#include "platform/automation/automation.h"
#include "platform/physics/physics_system.h"

namespace engine::physics {
namespace {

using content::Node;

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
        n.set("rightings", car->rightings());
        n.set("falls", car->falls());
        const RigidBody* rb = car->rigid_body();
        n.set("held", rb && rb->is_kinematic());
    }
    return n;
}

} // namespace

void add_automation_ops(automation::Protocol& protocol, World& world)
{
    // The player's controls as a gamepad gives them; wins over every device
    // until {"release": true}.
    protocol.add("drive", [&world](const Node& req) -> Result<Node> {
        auto release = automation::optional_bool(req, "release");
        if (!release)
            return fail(release.error());
        // Absent axes are at rest; a negative throttle drives backwards.
        auto throttle = automation::optional_float(req, "throttle", -1, 1);
        if (!throttle)
            return fail(throttle.error());
        auto brake = automation::optional_float(req, "brake", 0, 1);
        if (!brake)
            return fail(brake.error());
        auto steer = automation::optional_float(req, "steer", -1, 1);
        if (!steer)
            return fail(steer.error());
        auto hand = automation::optional_bool(req, "handbrake");
        if (!hand)
            return fail(hand.error());
        // Every field is read before anything changes: a bad one is refused
        // even beside a release.
        if (release->value_or(false)) {
            world.input().drive_override.reset();
            Node n = Node::object();
            n.set("released", true);
            return n;
        }
        const DriveAxes axes { throttle->value_or(0.0f), brake->value_or(0.0f), steer->value_or(0.0f),
            hand->value_or(false) };
        world.input().drive_override = axes;
        const bool handbrake = axes.handbrake;
        Node n = Node::object();
        n.set("throttle", static_cast<double>(axes.throttle));
        n.set("brake", static_cast<double>(axes.brake));
        n.set("steer", static_cast<double>(axes.steer));
        n.set("handbrake", handbrake);
        return n;
    });

    // The kit's state; with "mode" (number or name) or "input" (bool), sets
    // them first.
    protocol.add("kit", [&world](const Node& req) -> Result<Node> {
        PhysicsSystem* system = PhysicsSystem::of(&world);
        if (!system)
            return fail("there is no physics in this game");
        // Both fields are read before either is applied: a bad one changes nothing.
        std::optional<int> mode;
        if (const Node* m = req.find("mode")) {
            constexpr std::string_view what = "\"mode\" (0 or \"buttons\", 1 or \"tilt\", 2 or \"wheel\")";
            if (m->is_string()) {
                mode = input_mode_from_name(m->as_string());
                if (!mode)
                    return fail("{}: expected one of the names, got \"{}\"", what, m->as_string());
            } else {
                auto v = automation::int_value(*m, what, 0, 2);
                if (!v)
                    return fail(v.error());
                mode = static_cast<int>(*v);
            }
        }
        auto input = automation::optional_bool(req, "input");
        if (!input)
            return fail(input.error());
        MobileInput* mi = system->mobile_input();
        if (mode && !mi)
            return fail("no active MobileInput in the loaded scenes");
        CarController* car = system->player_car();
        if (*input && !car)
            return fail("no active CarController in the loaded scenes");
        if (mode)
            mi->set_mode(*mode);
        if (*input)
            car->set_input_enabled(**input);
        return describe_kit(*system);
    });
}

} // namespace engine::physics

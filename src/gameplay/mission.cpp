/*
 * Carries the missions' requests to the vehicle, the panel controllers, the fade screen and the
 * characters. Calls into a panel controller run as lambdas under World::guard with the caller as
 * owner, while the vehicle lookup and the fade run outside it. The stored mode picks the
 * controller only for show_mode_controls; for the outcomes the caller picks it by the function it
 * calls.
 */
#include "gameplay/mission.h"

#include <cmath>
#include <string>

#include <glm/gtc/quaternion.hpp>

#include "gameplay/GameStarter.h"
#include "gameplay/ingamegui.h"
#include "gameplay/snowingamegui.h"
#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/physics/components.h"
#include "state/prefs.h"

namespace game::mission {

std::shared_ptr<spdlog::logger> logger()
{
    return engine::log::get("gameplay");
}

engine::Object& player(const engine::World& world)
{
    // The result is dereferenced below, so this relies on script_error not returning.
    engine::Object* o = world.find_with_tag("Player");
    if (!o)
        engine::script_error("no active vehicle tagged \"Player\"");
    return *o;
}

void set_kinematic(engine::Object& vehicle, bool on)
{
    auto* body = vehicle.get_component_in_parent<engine::physics::RigidBody>();
    if (!body) {
        // The mission goes on without holding it rather than stall halfway.
        logger()->error(
            "{} has no RigidBody to {}; the mission goes on", vehicle.path(), on ? "hold" : "release");
        return;
    }
    body->set_kinematic(on);
}

namespace {

// Works for any controller type with a static instance and a disable_obj list. Both the instance
// and entry 0 are reached inside the lambda, so a failure there falls within the guard.
template <class Gui> void show_controls(engine::Behaviour& caller, bool shown)
{
    caller.world().guard(&caller, shown ? "show the panel controls" : "hide the panel controls",
        [&] { Gui::instance->disable_obj[0]->set_active(shown); });
}

} // namespace

void show_mode_controls(engine::Behaviour& caller, bool shown)
{
    const int mode = prefs::get_int(caller.world(), "mode");
    if (mode == 1)
        show_controls<ingamegui>(caller, shown);
    else if (mode == 3)
        show_controls<snowingamegui>(caller, shown);
}

void show_ingamegui_controls(engine::Behaviour& caller, bool shown)
{
    show_controls<ingamegui>(caller, shown);
}

void win_ingamegui(engine::Behaviour& caller)
{
    logger()->info("{}: the level is won: ingamegui.Win_game", caller.object().path());
    // The instance is resolved inside the lambda, not before it, so that a missing controller is
    // met under the guard.
    caller.world().guard(&caller, "Win_game", [] { ingamegui::instance->Win_game(); });
}

void win_snowingamegui(engine::Behaviour& caller)
{
    logger()->info("{}: the level is won: snowingamegui.Win_game", caller.object().path());
    caller.world().guard(&caller, "Win_game", [] { snowingamegui::instance->Win_game(); });
}

void fail_ingamegui(engine::Behaviour& caller)
{
    logger()->info("{}: the level is lost: ingamegui.fail_game", caller.object().path());
    caller.world().guard(&caller, "fail_game", [] { ingamegui::instance->fail_game(); });
}

void restart_fade()
{
    GameStarter& starter = *GameStarter::instance;
    // An animator with no current state yet is started on its default one; otherwise the current
    // state is played again.
    if (auto* a = starter.fadeScreen->object().get_component<engine::anim::Animator>())
        a->play(a->state().empty() ? a->defaultState : a->state());
    starter.fade();
}

void look_at(engine::Transform& t, engine::Vec3 point)
{
    const engine::Vec3 d = point - t.position();
    const float length = glm::length(d);
    // Written as a negated comparison so that a NaN length also returns, before the division
    // below.
    if (!(length > 1e-5f))
        return;
    const engine::Vec3 dir = d / length;
    // Straight up or down: any heading will do, keep the current one's axis.
    const engine::Vec3 up = std::abs(dir.y) > 0.9999f ? t.forward() : engine::Vec3(0, 1, 0);
    // The up vector must not be parallel to the direction. For a point 10 up and 0.1 aside, dir.y
    // is about 0.99995, so the object's forward is used; at 1 aside it is about 0.995 and the
    // world's up serves.
    t.set_rotation(glm::quatLookAtLH(dir, up));
}

void face(engine::Transform& t, engine::Vec3 point)
{
    engine::Vec3 d = point - t.position();
    // Dropped before the length is taken, so the direction stays a unit vector: an offset of (3,
    // 5, 4) becomes (3, 0, 4), length 5, direction (0.6, 0, 0.8). Being level, it can never be
    // parallel to the fixed up vector, which spares the check look_at needs.
    d.y = 0.0f;
    const float length = glm::length(d);
    if (!(length > 1e-5f))
        return;
    t.set_rotation(glm::quatLookAtLH(d / length, engine::Vec3(0, 1, 0)));
}

void set_animation(engine::Object& character, std::string_view parameter, bool value)
{
    // A character without an Animator is passed over silently, whereas set_kinematic logs a
    // missing body.
    if (auto* a = character.get_component_in_children<engine::anim::Animator>())
        a->set_bool(std::string(parameter), value);
}

} // namespace game::mission

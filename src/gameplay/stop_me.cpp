/*
 * Pauses and resumes a path follower found on this object or above it as something tagged "Player"
 * enters and leaves; the parts are looked up afresh at each contact, so no reference is kept
 * between them.
 */
#include "gameplay/stop_me.h"

#include "platform/physics/components.h"
#include "platform/physics/kit.h"

namespace game {

void stop_me::on_trigger_enter(const engine::Contact& contact)
{
    if (contact.tag() != "Player")
        return;
    if (auto* f = object().get_component_in_parent<engine::physics::WaypointFollower>())
        f->pause(0.0f); // until resumed
}

void stop_me::on_trigger_exit(const engine::Contact& contact)
{
    if (contact.tag() != "Player")
        return;
    if (auto* f = object().get_component_in_parent<engine::physics::WaypointFollower>())
        f->resume();
    // Entering leaves gravity alone; it is only ever switched on here.
    if (auto* body = object().get_component_in_parent<engine::physics::RigidBody>())
        body->set_use_gravity(true);
}

} // namespace game

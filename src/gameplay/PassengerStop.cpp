/*
 * Ends a passenger drop by stopping the characters, freeing the vehicle and then advancing the
 * current LevelHandle.
 */
#include "gameplay/PassengerStop.h"

#include "gameplay/LevelHandle.h"
#include "gameplay/mission.h"
#include "gameplay/passangerMovement.h"
#include "platform/core/world.h"

namespace game {

void PassengerStop::on_trigger_enter(const engine::Contact& contact)
{
    if (contact.tag() != "Passenger")
        return;
    LevelHandle& level = *LevelHandle::instance;
    // In luggage levels PassengrPath handles the hand-over, so a porter arriving here changes
    // nothing.
    if (level.is_packages)
        return;
    mission::logger()->debug("{}: a passenger arrived", object().path());
    for (const auto& p : level.passangers)
        if (p) {
            mission::set_animation(*p, "walking", false);
            mission::set_animation(*p, "idle", true);
        }
    // With their targets cleared, the characters have nothing left to walk to.
    for (const auto& p : level.passangers)
        if (auto* m = p ? p->get_component<passangerMovement>() : nullptr) {
            m->target = nullptr;
            m->target1 = nullptr;
        }
    if (level.passangers.length() > 2 && level.passangers[2])
        if (auto* m = level.passangers[2]->get_component<passangerMovement>())
            m->target2 = nullptr;
    // Must come before the level advances: at the last point set_all_picksupPoints holds the
    // vehicle again, and freeing it afterwards would undo that.
    mission::set_kinematic(mission::player(world()), false);
    level.set_all_picksupPoints();
}

} // namespace game

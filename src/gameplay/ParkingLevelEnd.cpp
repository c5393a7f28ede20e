/*
 * Takes the vehicle from the contact itself, and holds it before the failure is shown.
 */
#include "gameplay/ParkingLevelEnd.h"

#include "gameplay/mission.h"

namespace game {

void ParkingLevelEnd::on_trigger_enter(const engine::Contact& contact)
{
    if (contact.tag() != "Player")
        return;
    mission::set_kinematic(*contact.other, true);
    mission::fail_ingamegui(*this);
}

} // namespace game

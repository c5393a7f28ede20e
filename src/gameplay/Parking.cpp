/*
 * Finds the vehicle on activation and reacts to entries tagged "Player", pausing the drive while
 * extending Timer's time.
 */
#include "gameplay/Parking.h"

#include "gameplay/Timer.h"
#include "gameplay/mission.h"
#include "platform/core/world.h"

namespace game {

void Parking::reflect(engine::ClassBuilder<Parking>& c)
{
    c.field("passengers", &Parking::passengers)
        .field("playerCar", &Parking::playerCar)
        .field("is_entering", &Parking::is_entering)
        .static_field("instance", &Parking::instance);
}

void Parking::on_enable()
{
    instance = this;
    for (const auto& p : passengers)
        if (p)
            p->set_active(false);
    // Looked up once per activation, so a vehicle that replaces this one is not noticed until the
    // stop is activated again.
    playerCar = world().find_with_tag("Player");
}

void Parking::on_trigger_enter(const engine::Contact& contact)
{
    if (contact.tag() != "Player")
        return;
    // A stop that became active before the vehicle existed holds nothing;
    // the entry still counts.
    world().guard(this, "hold the vehicle", [&] { mission::set_kinematic(*playerCar, true); });
    mission::show_ingamegui_controls(*this, false);
    is_entering = true;
    // Added on every entry: two entries give 40 seconds.
    Timer::instance->StartTime += 20.0f;
}

} // namespace game

/*
 * Finishes a boarding or a bag hand-over when an awaited character reaches the vehicle. The
 * handler frees the vehicle, swaps the bags or hides the passengers, and gives back the controls
 * and time; a routine then ends the fade. It works on the current LevelHandle, whose temp picks
 * the bag and whose counter picks the point, and on the active passangerMovement as the carrier.
 */
#include "gameplay/PassengrPath.h"

#include <fmt/format.h>

#include "gameplay/GameStarter.h"
#include "gameplay/LevelHandle.h"
#include "gameplay/Timer.h"
#include "gameplay/mission.h"
#include "gameplay/passangerMovement.h"
#include "gameplay/passangercontroller.h"
#include "platform/core/world.h"

namespace game {
namespace {

void check_vehicle(const PassengrPath& p, std::vector<engine::ContentIssue>& out)
{
    if (p.bags.length() < 2 || !p.bags[0] || !p.bags[1])
        out.push_back({ "bags", "the vehicle needs two bags to carry in luggage levels" });
    // The boarding spots are children of the vehicle, which is this trigger's
    // object or one above it.
    const engine::Object* vehicle = &p.object();
    // Climbs until an object has a child "Target" or there is no parent left. If none has it, the
    // topmost object is checked and the missing names are reported against it.
    while (vehicle->parent() && !vehicle->find_child("Target"))
        vehicle = vehicle->parent();
    for (const char* name : { "Target", "Target (1)", "Target (2)" })
        if (!vehicle->find_child(name))
            out.push_back({ "",
                fmt::format("the vehicle needs a child '{}' for boarding characters to walk to", name) });
}

} // namespace

void PassengrPath::reflect(engine::ClassBuilder<PassengrPath>& c)
{
    c.field("bags", &PassengrPath::bags)
        .static_field("instance", &PassengrPath::instance)
        .check_content(check_vehicle);
}

void PassengrPath::on_enable()
{
    for (const auto& b : bags)
        if (b)
            b->set_active(false);
    instance = this;
    // An arrival still awaited from an earlier activation must not count in this one.
    m_awaiting = false;
}

void PassengrPath::on_trigger_enter(const engine::Contact& contact)
{
    if (contact.tag() != "Passenger" || !m_awaiting)
        return;
    // Cleared first, so a second character entering during the hand-over is ignored.
    m_awaiting = false;
    engine::Ref<engine::Object> arriving = contact.other;
    passangerMovement* carrier = passangerMovement::instance.get();
    // Hides both of the carrier's bags, so that at most the one chosen below ends up shown.
    if (carrier)
        for (const auto& b : carrier->bag)
            if (b)
                b->set_active(false);
    // Takes the tag away during the fade, so triggers that look for "Passenger" ignore this
    // character. disableFadeScreen gives it back in luggage levels.
    arriving->set_tag("Untagged");
    mission::set_kinematic(object(), false);
    GameStarter::instance->GameTime->set_active(true);
    mission::restart_fade();
    LevelHandle& level = *LevelHandle::instance;
    if (level.is_packages) {
        if (!carrier)
            engine::script_error("no porter is active to carry the bag");
        // The counter has already moved on to the next point, so the point being served is the one
        // before it: counter 1 reads point 0. The counter must be at least 1 here.
        passangercontroller& was
            = *level.picksanddroppoints[level.counter - 1]->get_component<passangercontroller>();
        if (was.pickup) {
            // Loading: the bag goes onto the vehicle and its porter walks back.
            // The other porters stop following the vehicle, which would
            // otherwise pull them along behind it through the level.
            bags[level.temp]->set_active(true);
            carrier->bag[level.temp]->set_active(false);
            // Marks the pick-up as done; setpickupposition also ignores a point without this flag.
            was.pickup = false;
            for (int i = 0; i < level.passangers.length() && i <= 2; ++i)
                if (const auto& p = level.passangers[i])
                    if (auto* m = p->get_component<passangerMovement>())
                        m->walk_target(i) = nullptr;
            // Set after the loop, because the loop may have cleared the target of this same
            // carrier.
            carrier->target = was.dropposition;
        } else {
            // Unloading: the porter takes the bag to the current drop point.
            bags[level.temp]->set_active(false);
            carrier->bag[level.temp]->set_active(true);
            carrier->target
                = level.picksanddroppoints[level.counter]->get_component<passangercontroller>()->dropposition;
        }
    } else {
        level.off_all_Passangers();
    }
    start_routine(disableFadeScreen(arriving));
    Timer::instance->timerText->set_enabled(true);
    mission::show_mode_controls(*this, true);
    Timer::instance->StartTime += 30.0f;
}

engine::Routine PassengrPath::disableFadeScreen(engine::Ref<engine::Object> arriving)
{
    co_await engine::wait_real_seconds(2.0);
    // The level or the character may have gone during the two seconds, so both are looked at
    // again.
    if (LevelHandle* level = LevelHandle::instance.get(); level && level->is_packages && arriving)
        arriving->set_tag("Passenger");
    GameStarter::instance->completefade();
}

} // namespace game

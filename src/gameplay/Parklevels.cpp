/*
 * Turns the vehicle's entry into a win in two steps: the trigger handler holds the vehicle and
 * switches the view, and the WaitWinGame routine finishes the level after the wait. Both use
 * GameStarter::instance, which must exist.
 */
#include "gameplay/Parklevels.h"

#include "gameplay/GameStarter.h"
#include "gameplay/mission.h"

namespace game {
namespace {

// Both objects are used without a null check when the vehicle enters, so a bay missing either is
// reported here.
void check_bay(const Parklevels& p, std::vector<engine::ContentIssue>& out)
{
    if (!p.cam)
        out.push_back({ "cam", "a parking bay needs the camera that shows the parked vehicle" });
    if (!p.arrow)
        out.push_back({ "arrow", "a parking bay needs the direction arrow it hides" });
}

} // namespace

void Parklevels::reflect(engine::ClassBuilder<Parklevels>& c)
{
    c.field("cam", &Parklevels::cam)
        .field("arrow", &Parklevels::arrow)
        .static_field("instance", &Parklevels::instance)
        .check_content(check_bay);
}

void Parklevels::on_trigger_enter(const engine::Contact& contact)
{
    if (contact.tag() != "Player")
        return;
    mission::logger()->debug("{}: the vehicle is in the bay", object().path());
    arrow->set_active(false);
    mission::set_kinematic(*contact.other, true);
    cam->set_active(true);
    GameStarter::instance->controls_canvas->set_active(false);
    start_routine(WaitWinGame());
}

engine::Routine Parklevels::WaitWinGame()
{
    mission::logger()->debug("{}: won in 3 seconds", object().path());
    co_await engine::wait_real_seconds(3.0);
    mission::win_ingamegui(*this);
    GameStarter& starter = *GameStarter::instance;
    starter.showLevelno->set_active(false);
    // Brings back the canvas that on_trigger_enter hid for the view of the parked vehicle.
    starter.controls_canvas->set_active(true);
}

} // namespace game

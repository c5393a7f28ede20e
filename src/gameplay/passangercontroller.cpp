/*
 * Runs one point of a level: the player's vehicle entering the trigger starts a pick-up, a drop or
 * the level's end. Pick-up and drop both make the vehicle kinematic, hide the mode's controls,
 * activate the level's characters and hand out destinations through the shared passangerMovement
 * instance. A pick-up advances the level at once and deactivates its point. A drop leaves its
 * point active and goes on in routines on real time, which complete the fade, schedule the call
 * panel and, in a luggage level, advance the level later.
 */
#include "gameplay/passangercontroller.h"

#include "gameplay/GameStarter.h"
#include "gameplay/LevelHandle.h"
#include "gameplay/PassengrPath.h"
#include "gameplay/Timer.h"
#include "gameplay/mission.h"
#include "gameplay/passangerMovement.h"
#include "platform/core/world.h"
#include "state/GameManager1.h"
#include "state/prefs.h"

namespace game {
namespace {

// The boarding spots on the vehicle that characters 0, 1 and 2 walk to.
constexpr const char* kTargets[3] = { "Target", "Target (1)", "Target (2)" };

// The vehicle's boarding trigger waits for the next character to arrive.
void await_arrival(engine::Object& vehicle)
{
    // A door on the vehicle itself wins; the shared instance is only the fallback for a vehicle
    // without one.
    PassengrPath* door = vehicle.get_component_in_children<PassengrPath>();
    if (!door)
        door = PassengrPath::instance.get();
    if (!door) {
        mission::logger()->error("{} has no PassengrPath; no character can reach it", vehicle.path());
        return;
    }
    door->await_arrival();
}

void check_point(const passangercontroller& p, std::vector<engine::ContentIssue>& out)
{
    if ((p.pickup || p.dropup) && !p.dropposition)
        out.push_back(
            { "dropposition", "a pick-up or drop point needs the place where the characters stand" });
    // A point with both roles set acts as a pick-up, so only a pure drop needs these two. When
    // both are missing, dropposition1 alone is reported; dropposition2 shows up once the first is
    // filled in.
    if (p.dropup && !p.pickup && (!p.dropposition1 || !p.dropposition2))
        out.push_back({ p.dropposition1 ? "dropposition2" : "dropposition1",
            "a drop point needs a destination for each of characters 1 and 2" });
}

} // namespace

void passangercontroller::reflect(engine::ClassBuilder<passangercontroller>& c)
{
    // GameCompleted and ShowCallPanel are also invoked by these strings further down, so a rename
    // has to change both places.
    c.field("pickup", &passangercontroller::pickup)
        .field("dropup", &passangercontroller::dropup)
        .field("finish", &passangercontroller::finish)
        .field("dropposition", &passangercontroller::dropposition)
        .field("dropposition1", &passangercontroller::dropposition1)
        .field("dropposition2", &passangercontroller::dropposition2)
        .field("is_Time", &passangercontroller::is_Time)
        .operation("pickupcontrols", &passangercontroller::pickupcontrols)
        .operation("dropcontrols", &passangercontroller::dropcontrols)
        .operation("GameCompleted", &passangercontroller::GameCompleted)
        .operation("ShowCallPanel", &passangercontroller::ShowCallPanel)
        .static_field("instance", &passangercontroller::instance)
        .check_content(check_point);
}

void passangercontroller::on_enable()
{
    instance = this;
    // The watched character idles at the point; a number drawn for an
    // earlier level may lie past this one's list.
    if (LevelHandle* level = LevelHandle::instance.get()) {
        const int i = GameManager1::passangerno;
        if (i >= 0 && i < level->passangers.length())
            if (const auto& p = level->passangers[i])
                mission::set_animation(*p, "idle", true);
    }
}

void passangercontroller::on_trigger_enter(const engine::Contact& contact)
{
    if (contact.tag() != "Player")
        return;
    // Done before the role is chosen, so a point with no role set hides it too.
    GameStarter::instance->GameTime->set_active(false);
    if (pickup) {
        pickupcontrols(contact.other);
    } else if (dropup) {
        dropcontrols(contact.other);
    } else if (finish) {
        // The vehicle is made kinematic at once, while the win follows half a second later.
        invoke("GameCompleted", 0.5f);
        mission::set_kinematic(*contact.other, true);
    }
}

void passangercontroller::pickupcontrols(engine::Ref<engine::Object> vehicle)
{
    GameStarter::instance->fade();
    mission::set_kinematic(*vehicle, true);
    mission::show_mode_controls(*this, false);
    LevelHandle& level = *LevelHandle::instance;
    level.off_all_Passangers();
    // Only a luggage level moves its characters to the point first; passengers set off from where
    // they already stand.
    if (level.is_packages)
        for (const auto& p : level.passangers)
            if (p)
                p->transform().set_position(dropposition->transform().position());
    // Everybody starts afresh here: the porter that took the last bag still
    // holds the destinations of that drop and would walk off towards them.
    for (const auto& p : level.passangers)
        if (auto* m = p ? p->get_component<passangerMovement>() : nullptr)
            for (int t = 0; t < 3; ++t)
                m->walk_target(t) = nullptr;
    for (int i = 0; i < level.passangers.length(); ++i) {
        const auto& p = level.passangers[i];
        if (!p)
            continue;
        p->set_active(true);
        // There are three walk targets and three boarding spots, so characters from index 3 on are
        // shown and animated but given nowhere to go.
        if (i > 2)
            continue;
        engine::Object* spot = vehicle->find_child(kTargets[i]);
        if (!spot)
            mission::logger()->error("{}: the vehicle {} has no child '{}'; character {} stays where it is",
                object().path(), vehicle->path(), kTargets[i], i);
        // The shared instance is the character enabled last, so set_active has to come before this
        // line for the target to reach character i. A missing spot stores null, which leaves the
        // character without that target.
        passangerMovement::instance->walk_target(i) = spot;
    }
    // After the loop the instance is the last character it enabled, and that one's bag list is
    // used; level.temp selects the bag.
    if (level.is_packages)
        if (const auto& bag = passangerMovement::instance->bag[level.temp])
            bag->set_active(true);
    for (const auto& p : level.passangers)
        if (p) {
            mission::set_animation(*p, "idle", false);
            mission::set_animation(*p, "walking", true);
        }
    await_arrival(*vehicle);
    level.set_all_picksupPoints();
    object().set_active(false);
}

void passangercontroller::dropcontrols(engine::Ref<engine::Object> vehicle)
{
    mission::logger()->debug("{}: drop", object().path());
    mission::set_kinematic(*vehicle, true);
    mission::show_mode_controls(*this, false);
    GameStarter::instance->fade();
    LevelHandle& level = *LevelHandle::instance;
    // Passengers start from the vehicle's position, a porter from the point itself.
    const engine::Vec3 start
        = level.is_packages ? dropposition->transform().position() : vehicle->transform().position();
    for (const auto& p : level.passangers)
        if (p)
            p->transform().set_position(start);
    // One index picks the character, its destination and its walk target: character 1 goes to
    // dropposition1 through target1, at 0.55 of the remaining way per second.
    const engine::Ref<engine::Object> destinations[3] = { dropposition, dropposition1, dropposition2 };
    for (int i = 0; i < level.passangers.length(); ++i) {
        const auto& p = level.passangers[i];
        if (!p)
            continue;
        p->set_active(true);
        if (i <= 2)
            passangerMovement::instance->walk_target(i) = destinations[i];
    }
    for (const auto& p : level.passangers)
        if (p)
            mission::set_animation(*p, "walking", true);
    // A porter takes the bag at the vehicle; passengers end the drop at a stop.
    if (level.is_packages)
        await_arrival(*vehicle);
    start_routine(disableFadeScreen());
    Timer::instance->StartTime += 30.0f;
}

engine::Routine passangercontroller::disableFadeScreen()
{
    // Real time, so the wait runs out even while the time scale is 0.
    co_await engine::wait_real_seconds(1.0);
    LevelHandle& level = *LevelHandle::instance;
    if (const auto& watched = level.passangers[GameManager1::passangerno])
        watched->set_tag("Passenger");
    // Started rather than awaited: the fade completes and the call panel is scheduled now, while
    // the level's advance comes 6 s later, about 7 s after the drop.
    if (level.is_packages)
        start_routine(disableFadeScreen(true));
    GameStarter::instance->completefade();
    invoke("ShowCallPanel", 3.0f);
}

// The bool only selects this overload; its value is not read.
engine::Routine passangercontroller::disableFadeScreen(bool)
{
    co_await engine::wait_real_seconds(6.0);
    mission::logger()->debug("{}: the bag is handed over", object().path());
    if (dropup)
        LevelHandle::instance->set_all_picksupPoints();
}

void passangercontroller::ShowCallPanel()
{
    // With 5 points, a counter of 0 to 3 shows the panel, 4 leaves it as it is and 5 hides it.
    const LevelHandle& level = *LevelHandle::instance;
    const int n = level.picksanddroppoints.length();
    if (level.counter < n - 1)
        GameStarter::instance->callPanel->set_active(true);
    else if (level.counter == n)
        GameStarter::instance->callPanel->set_active(false);
}

void passangercontroller::GameCompleted()
{
    // The mode is read when the level ends; values other than 1 and 3 show no win here.
    const int mode = prefs::get_int(world(), "mode");
    if (mode == 1)
        mission::win_ingamegui(*this);
    else if (mode == 3)
        mission::win_snowingamegui(*this);
}

} // namespace game

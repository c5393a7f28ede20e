/*
 * Runs a level's mission by moving one counter through its points and direction objects.
 * Activation clears the scene, resets the counter and draws the passenger and the bag;
 * set_all_picksupPoints then moves to the next point or ends the level, while EndPointDirection
 * moves the same counter for the direction objects. The ending goes from set_all_picksupPoints
 * through a delayed GameCompleted into the complete routine, which shows the win panel for the
 * mode. Other scripts reach the level through instance and read temp, counter and the point list,
 * so these must stay in step.
 */
#include "gameplay/LevelHandle.h"

#include <fmt/format.h>

#include "gameplay/GameStarter.h"
#include "gameplay/Parklevels.h"
#include "gameplay/mission.h"
#include "gameplay/passangerMovement.h"
#include "gameplay/passangercontroller.h"
#include "platform/core/world.h"
#include "state/GameManager1.h"
#include "state/prefs.h"

namespace game {
namespace {

// A level's lists, checked once its file is built: a level needs an
// objective, and the mission needs its points, characters and directions.
void check_level(const LevelHandle& l, std::vector<engine::ContentIssue>& out)
{
    if (!l.start_position)
        out.push_back({ "start_position", "the level has no start position for the vehicle" });
    // A level without points still has an objective if a Parklevels is found under it, since
    // parking there wins the level.
    const bool has_bay = l.object().get_component_in_children<Parklevels>() != nullptr;
    if (l.picksanddroppoints.empty() && !has_bay)
        out.push_back({ "picksanddroppoints", "the level has no objective: no points and no parking bay" });
    bool walks = false; // a pick-up or drop point: characters walk
    for (int i = 0; i < l.picksanddroppoints.length(); ++i) {
        const engine::Object* p = l.picksanddroppoints[i].get();
        const auto* pc = p ? p->get_component<passangercontroller>() : nullptr;
        if (!p)
            out.push_back({ "picksanddroppoints", fmt::format("point {} is missing", i) });
        else if (!pc)
            out.push_back({ "picksanddroppoints",
                fmt::format("point {} ({}) has no passangercontroller", i, p->path()) });
        else
            walks = walks || pc->pickup || pc->dropup;
    }
    if (!l.picksanddroppoints.empty()) {
        if (l.PointDirection.empty())
            out.push_back({ "PointDirection", "a level with points needs at least one direction object" });
    }
    for (int i = 0; i < l.PointDirection.length(); ++i)
        if (!l.PointDirection[i])
            out.push_back({ "PointDirection", fmt::format("direction object {} is missing", i) });
    // The checks below concern the characters, which matter if at least one point has pickup or
    // dropup set. A level whose points have neither passes without characters.
    if (!walks)
        return;
    // Three is the least because entries 0, 1 and 2 each have a walk target of their own.
    if (l.passangers.length() < 3)
        out.push_back({ "passangers",
            fmt::format("a level with pick-up or drop points needs at least 3 characters, found {}",
                l.passangers.length()) });
    for (int i = 0; i < l.passangers.length(); ++i) {
        const engine::Object* p = l.passangers[i].get();
        const auto* m = p ? p->get_component<passangerMovement>() : nullptr;
        if (!m) {
            out.push_back({ "passangers",
                p ? fmt::format("character {} ({}) has no passangerMovement", i, p->path())
                  : fmt::format("character {} is missing", i) });
            // Without the component there is no bag list to look at, and the next check would read
            // through a null pointer.
            continue;
        }
        // temp is drawn as 0 or 1 and used directly as an index into this list, so both entries
        // must exist.
        if (l.is_packages && (m->bag.length() < 2 || !m->bag[0] || !m->bag[1]))
            out.push_back(
                { "passangers", fmt::format("porter {} ({}) needs two bags in its bag list", i, p->path()) });
    }
}

} // namespace

void LevelHandle::reflect(engine::ClassBuilder<LevelHandle>& c)
{
    // GameCompleted is also called by this name from set_all_picksupPoints, so the two strings
    // must stay the same.
    c.field("start_position", &LevelHandle::start_position)
        .field("counter", &LevelHandle::counter)
        .field("passangers", &LevelHandle::passangers)
        .field("no_of_passengers", &LevelHandle::no_of_passengers)
        .field("no_of_Bags", &LevelHandle::no_of_Bags)
        .field("picksanddroppoints", &LevelHandle::picksanddroppoints)
        .field("PointDirection", &LevelHandle::PointDirection)
        .field("is_packages", &LevelHandle::is_packages)
        .field("temp", &LevelHandle::temp)
        .operation("off_all_Passangers", &LevelHandle::off_all_Passangers)
        .operation("on_all_Passangers", &LevelHandle::on_all_Passangers)
        .operation("setpickupposition", &LevelHandle::setpickupposition)
        .operation("set_all_picksupPoints", &LevelHandle::set_all_picksupPoints)
        .operation("EndPointDirection", &LevelHandle::EndPointDirection)
        .operation("GameCompleted", &LevelHandle::GameCompleted)
        .static_field("instance", &LevelHandle::instance)
        .check_content(check_level);
}

// Puts the level back to its start on each activation, so replaying it does not carry over the
// counter, shown characters or shown points.
void LevelHandle::on_enable()
{
    instance = this;
    off_all_Passangers();
    hide_points();
    for (const auto& d : PointDirection)
        if (d)
            d->set_active(false);
    counter = 0;
    if (!PointDirection.empty() && PointDirection[0])
        PointDirection[0]->set_active(true);
    // The upper bound is excluded: with 3 passengers the result is 0, 1 or 2, a valid index into
    // the list.
    GameManager1::passangerno = world().random_range(0, passangers.length());
    mission::logger()->debug(
        "{}: passenger {} is the one to watch", object().path(), GameManager1::passangerno);
    temp = world().random_range(0, 2);
    if (is_packages) {
        mission::logger()->debug("{}: luggage level, bag {}", object().path(), temp);
        // If no passangerMovement has registered itself yet, no bag is shown here and the level
        // still starts.
        if (passangerMovement* m = passangerMovement::instance.get())
            if (const auto& bag = m->bag[temp])
                bag->set_active(true);
    }
}

void LevelHandle::hide_points()
{
    for (int i = 0; i < picksanddroppoints.length(); ++i) {
        if (const auto& p = picksanddroppoints[i])
            p->set_active(false);
    }
}

void LevelHandle::off_all_Passangers()
{
    for (const auto& p : passangers)
        if (p)
            p->set_active(false);
}

void LevelHandle::on_all_Passangers()
{
    for (const auto& p : passangers)
        if (p)
            p->set_active(true);
}

// Gathers the characters at the drop position of the current pick-up point; at other points they
// stay where they are. The counter must be a valid index of an existing point, which
// set_all_picksupPoints makes sure of before calling.
void LevelHandle::setpickupposition()
{
    const auto* point = picksanddroppoints[counter]->get_component<passangercontroller>();
    if (!point || !point->pickup)
        return;
    const engine::Transform& at = point->dropposition->transform();
    for (const auto& p : passangers)
        if (p) {
            p->transform().set_position(at.position());
            p->transform().set_rotation(at.rotation());
        }
}

// Ends the current point and starts the next. The counter is raised before it is used, so a call
// at 0 goes to entry 1. With 4 points, a call at 1 with entry 2 missing logs it and activates
// entry 3; the following call reaches 4 and completes the level.
void LevelHandle::set_all_picksupPoints()
{
    hide_points();
    ++counter;
    const int n = picksanddroppoints.length();
    // A missing point (content that failed its check) is skipped, so the
    // level stays playable.
    while (counter < n && !picksanddroppoints[counter]) {
        mission::logger()->error(
            "{}: LevelHandle.picksanddroppoints[{}] is missing; the level goes on to the next point",
            object().path(), counter);
        // Raised after the message, so the log names the entry that was skipped.
        ++counter;
    }
    // Only the call that lands exactly on the length completes the level. A further call makes the
    // counter larger than the length and returns below, so the ending does not run twice.
    if (counter == n) {
        mission::set_kinematic(mission::player(world()), true);
        mission::show_mode_controls(*this, false);
        GameStarter::instance->callPanel->set_active(false);
        invoke("GameCompleted", 0.5f);
        return;
    }
    if (counter > n)
        return; // carried past the list by direction checkpoints
    // A luggage level draws again for each new point, while a passenger level keeps the draw made
    // on activation.
    if (is_packages)
        GameManager1::passangerno = world().random_range(0, passangers.length());
    picksanddroppoints[counter]->set_active(true);
    if (!is_packages)
        setpickupposition();
}

// Shows the next direction object. The counter is shared with the points, so each call also
// changes where set_all_picksupPoints goes on from. Past the end of the list the call just counts.
void LevelHandle::EndPointDirection()
{
    ++counter;
    mission::logger()->debug("{}: direction {}", object().path(), counter);
    if (counter >= 0 && counter < PointDirection.length())
        if (const auto& d = PointDirection[counter])
            d->set_active(true);
}

// Modes 1, 3 and 4 go on to a win panel; in other modes the call ends after the log line.
void LevelHandle::GameCompleted()
{
    mission::logger()->debug("{}: level completed", object().path());
    const int mode = prefs::get_int(world(), "mode");
    if (mode == 1 || mode == 3 || mode == 4)
        start_routine(complete(mode));
}

// The mode is passed in, so the choice of panel is settled before the wait. With the half second
// before GameCompleted, the panel comes about 3.5 seconds after the last point.
engine::Routine LevelHandle::complete(int mode)
{
    co_await engine::wait_seconds(3.0);
    if (mode == 3)
        mission::win_snowingamegui(*this);
    else
        mission::win_ingamegui(*this);
}

} // namespace game

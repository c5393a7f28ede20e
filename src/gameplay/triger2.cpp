/*
 * Opens a two-leaf door by setting the same animator flag on both leaves when a contact tagged
 * "cube" enters. The content check reports a missing leaf because the handler uses both untested.
 */
#include "gameplay/triger2.h"

#include "gameplay/mission.h"

namespace game {

void triger2::reflect(engine::ClassBuilder<triger2>& c)
{
    c.field("myDoor", &triger2::myDoor)
        .field("myDoorright", &triger2::myDoorright)
        .check_content([](const triger2& t, std::vector<engine::ContentIssue>& out) {
            if (!t.myDoor)
                out.push_back({ "myDoor", "a door trigger needs the animator of its left leaf" });
            if (!t.myDoorright)
                out.push_back({ "myDoorright", "a door trigger needs the animator of its right leaf" });
        });
}

void triger2::on_trigger_enter(const engine::Contact& contact)
{
    if (contact.tag() != "cube")
        return;
    mission::logger()->debug("{}: doors open", object().path());
    // A repeated entry sets the flag to the value it already has, so no guard is needed.
    myDoor->set_bool("OpenDoor", true);
    myDoorright->set_bool("OpenDoor", true);
}

} // namespace game

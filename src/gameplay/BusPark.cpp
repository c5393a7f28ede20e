/*
 * Two trigger callbacks toggle one camera object. Entering is filtered by tag and leaving is not,
 * so another collider going out ends the view even while the "cube" part is inside.
 */
#include "gameplay/BusPark.h"

namespace game {

void BusPark::reflect(engine::ClassBuilder<BusPark>& c)
{
    c.field("PickPointcamera", &BusPark::PickPointcamera)
        .check_content([](const BusPark& b, std::vector<engine::ContentIssue>& out) {
            if (!b.PickPointcamera)
                out.push_back({ "PickPointcamera", "a camera zone needs its camera" });
        });
}

void BusPark::on_trigger_enter(const engine::Contact& contact)
{
    if (contact.tag() == "cube")
        PickPointcamera->set_active(true);
}

void BusPark::on_trigger_exit(const engine::Contact&)
{
    PickPointcamera->set_active(false);
}

} // namespace game

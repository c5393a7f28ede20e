/*
 * Hides or destroys its own object after a delay counted from the first run. Hiding goes through a
 * scheduled hide_me, while destruction hands the delay to the world.
 */
#include "gameplay/destroy_auto.h"

#include "platform/core/world.h"

namespace game {

void destroy_auto::reflect(engine::ClassBuilder<destroy_auto>& c)
{
    c.field("auto_disbale", &destroy_auto::auto_disbale)
        .field("time", &destroy_auto::time)
        .operation("hide_me", &destroy_auto::hide_me)
        .check_content([](const destroy_auto& d, std::vector<engine::ContentIssue>& out) {
            if (d.time < 0.0f)
                out.push_back({ "time", "must be 0 or more seconds" });
        });
}

void destroy_auto::on_start()
{
    if (auto_disbale)
        invoke("hide_me", time);
    else
        world().destroy(object(), time);
}

// A hidden object stays in the world and can be shown again, unlike a destroyed one.
void destroy_auto::hide_me()
{
    object().set_active(false);
}

} // namespace game

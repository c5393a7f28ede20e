/*
 * Paints a renderer red when a contact tagged "Player" enters; further entries write the same
 * colour again. The content check asks for the renderer because the handler uses it untested.
 */
#include "gameplay/triggercolor.h"

#include "gameplay/mission.h"

namespace game {

void triggercolor::reflect(engine::ClassBuilder<triggercolor>& c)
{
    c.field("material", &triggercolor::material)
        .check_content([](const triggercolor& t, std::vector<engine::ContentIssue>& out) {
            if (!t.material)
                out.push_back({ "material", "a colour-changing surface needs the renderer it colours" });
        });
}

void triggercolor::on_trigger_enter(const engine::Contact& contact)
{
    if (contact.tag() != "Player")
        return;
    material->color = engine::Color { 1, 0, 0, 1 };
    mission::logger()->info("{}: turned red", object().path());
}

} // namespace game

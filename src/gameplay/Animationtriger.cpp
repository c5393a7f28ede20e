#include "gameplay/Animationtriger.h"

#include "gameplay/mission.h"

namespace game {

void Animationtriger::reflect(engine::ClassBuilder<Animationtriger>& c)
{
    c.field("gate", &Animationtriger::gate)
        .check_content([](const Animationtriger& a, std::vector<engine::ContentIssue>& out) {
            if (!a.gate)
                out.push_back({ "gate", "a gate trigger needs the gate's animator" });
        });
}

void Animationtriger::on_trigger_enter(const engine::Contact& contact)
{
    // Replaying the opening on every entry would snap an open gate shut first.
    if (contact.tag() != "Player" || m_opened)
        return;
    m_opened = true;
    mission::logger()->info("{}: gate opens", object().path());
    gate->set_enabled(true);
    gate->play("gate_animation_levl6");
}

} // namespace game

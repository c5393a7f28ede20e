/*
 * Each frame turns the sign's transform toward the shared target's current position, so a moving
 * target is followed; with none set, nothing turns.
 */
#include "gameplay/parking_sign.h"

#include "gameplay/mission.h"

namespace game {

void parking_sign::reflect(engine::ClassBuilder<parking_sign>& c)
{
    c.static_field("park", &parking_sign::park);
}

void parking_sign::on_frame()
{
    const engine::Object* target = park.get();
    if (!target)
        return;
    mission::logger()->trace("{}: facing {}", object().path(), target->path());
    mission::look_at(transform(), target->transform().position());
}

} // namespace game

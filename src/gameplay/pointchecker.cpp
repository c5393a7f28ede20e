#include "gameplay/pointchecker.h"

#include "gameplay/LevelHandle.h"
#include "gameplay/mission.h"

namespace game {

void pointchecker::on_trigger_enter(const engine::Contact& contact)
{
    if (contact.tag() != "Player")
        return;
    mission::logger()->debug("{}: checkpoint", object().path());
    LevelHandle& level = *LevelHandle::instance;
    // Past the end of the list there is nothing left to hide.
    if (level.counter >= 0 && level.counter < level.PointDirection.length())
        if (const auto& d = level.PointDirection[level.counter])
            d->set_active(false);
    level.EndPointDirection();
}

} // namespace game

#include "gameplay/LevelHandle.h"

namespace game {

void LevelHandle::reflect(engine::ClassBuilder<LevelHandle>& c)
{
    c.field("start_position", &LevelHandle::start_position)
        .field("no_of_passengers", &LevelHandle::no_of_passengers)
        .field("no_of_Bags", &LevelHandle::no_of_Bags)
        .static_field("instance", &LevelHandle::instance);
}

} // namespace game

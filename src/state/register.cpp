/*
 * Registers the two shared-state classes under the names that statics requests use.
 */
#include "state/register.h"

#include "state/GameManager1.h"
#include "state/GameManger.h"

namespace game {

void register_state(engine::Registry& r)
{
    r.add<GameManager1>("GameManager1");
    r.add<GameManger>("GameManger");
}

} // namespace game

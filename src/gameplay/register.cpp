#include "gameplay/register.h"

#include "gameplay/GameStarter.h"
#include "gameplay/LevelController.h"
#include "gameplay/LevelHandle.h"
#include "gameplay/ShowLevelNo.h"
#include "gameplay/Timer.h"
#include "gameplay/ingamegui.h"
#include "gameplay/samples.h"
#include "gameplay/snowingamegui.h"

namespace game {

void register_gameplay(engine::Registry& r)
{
    register_samples(r);
    r.add<LevelHandle>("LevelHandle");
    r.add<Timer>("Timer");
    r.add<ShowLevelNo>("ShowLevelNo");
    r.add<LevelController>("LevelController");
    r.add<GameStarter>("GameStarter");
    r.add<ingamegui>("ingamegui");
    r.add<snowingamegui>("snowingamegui");
}

} // namespace game

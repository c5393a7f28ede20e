#include "presentation/register.h"

#include "presentation/AudioPause.h"
#include "presentation/EngineSound.h"
#include "presentation/ShowWithPanel.h"
#include "presentation/WalkAnimation.h"
#include "presentation/interactiveSound.h"
#include "presentation/playfx.h"

namespace game {

void register_presentation(engine::Registry& r)
{
    r.add<interactiveSound>("interactiveSound");
    r.add<playfx>("playfx");
    r.add<AudioPause>("AudioPause");
    r.add<EngineSound>("EngineSound");
    r.add<WalkAnimation>("WalkAnimation");
    r.add<ShowWithPanel>("ShowWithPanel");
}

} // namespace game

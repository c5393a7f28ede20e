#include "presentation/register.h"

#include "presentation/AudioPause.h"
#include "presentation/interactiveSound.h"
#include "presentation/playfx.h"

namespace game {

void register_presentation(engine::Registry& r)
{
    r.add<interactiveSound>("interactiveSound");
    r.add<playfx>("playfx");
    r.add<AudioPause>("AudioPause");
}

} // namespace game

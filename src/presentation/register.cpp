/*
 * Enters the presentation behaviours, among them the sound players, the walk animation, the orbit
 * camera and the touch turntable, in the engine's registry, each under a string spelled like its
 * class.
 */
#include "presentation/register.h"

#include "presentation/AudioPause.h"
#include "presentation/CamMovement.h"
#include "presentation/CameraChange.h"
#include "presentation/CameraRotating.h"
#include "presentation/CircleWithPanel.h"
#include "presentation/EngineSound.h"
#include "presentation/FixedTouchField.h"
#include "presentation/OrbitMovement.h"
#include "presentation/Rotate_CharacterByTouch.h"
#include "presentation/ShowWithPanel.h"
#include "presentation/WalkAnimation.h"
#include "presentation/interactiveSound.h"
#include "presentation/playfx.h"

namespace game {

void register_presentation(engine::Registry& r)
{
    // The string is the name the class is registered under, separate from the C++ type. Code that
    // finds classes by name, as RewardManager's find_target does, depends on such strings, so
    // renaming a type is no reason to change one.
    r.add<interactiveSound>("interactiveSound");
    r.add<playfx>("playfx");
    r.add<AudioPause>("AudioPause");
    r.add<EngineSound>("EngineSound");
    r.add<WalkAnimation>("WalkAnimation");
    r.add<ShowWithPanel>("ShowWithPanel");
    r.add<FixedTouchField>("FixedTouchField");
    r.add<OrbitMovement>("OrbitMovement");
    r.add<CameraRotating>("CameraRotating");
    r.add<CircleWithPanel>("CircleWithPanel");
    r.add<CamMovement>("CamMovement");
    r.add<CameraChange>("CameraChange");
    r.add<Rotate_CharacterByTouch>("Rotate_CharacterByTouch");
}

} // namespace game

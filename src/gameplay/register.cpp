/*
 * Makes the gameplay behaviours known to the engine's registry, each under a string equal to its
 * class name. The string is passed apart from the type, so renaming a class does not rename its
 * registration. A new behaviour needs both its header above and a line in register_gameplay.
 */
#include "gameplay/register.h"

#include "gameplay/AISpeed.h"
#include "gameplay/Animationtriger.h"
#include "gameplay/ArrowLookUp.h"
#include "gameplay/BusPark.h"
#include "gameplay/FinishTrigger.h"
#include "gameplay/GameStarter.h"
#include "gameplay/LevelController.h"
#include "gameplay/LevelHandle.h"
#include "gameplay/NitroEffect.h"
#include "gameplay/OpponentSearching.h"
#include "gameplay/Parking.h"
#include "gameplay/ParkingLevelEnd.h"
#include "gameplay/Parklevels.h"
#include "gameplay/PassengerStop.h"
#include "gameplay/PassengrPath.h"
#include "gameplay/RaceModeUI.h"
#include "gameplay/RacingLevelHandling.h"
#include "gameplay/RacingMode.h"
#include "gameplay/ShowLevelNo.h"
#include "gameplay/Timer.h"
#include "gameplay/collisionDetector.h"
#include "gameplay/destroy_auto.h"
#include "gameplay/ingamegui.h"
#include "gameplay/moving_car.h"
#include "gameplay/parking_sign.h"
#include "gameplay/passangerMovement.h"
#include "gameplay/passangercontroller.h"
#include "gameplay/pointchecker.h"
#include "gameplay/police_siran.h"
#include "gameplay/rotating.h"
#include "gameplay/samples.h"
#include "gameplay/snowingamegui.h"
#include "gameplay/stop_me.h"
#include "gameplay/trafic_light.h"
#include "gameplay/triger2.h"
#include "gameplay/triggercolor.h"
#include "gameplay/walkingDie.h"

namespace game {

void register_gameplay(engine::Registry& r)
{
    // The sample behaviours are listed in their own function and share this registry with the
    // game's classes.
    register_samples(r);
    r.add<LevelHandle>("LevelHandle");
    r.add<Timer>("Timer");
    r.add<ShowLevelNo>("ShowLevelNo");
    r.add<LevelController>("LevelController");
    r.add<GameStarter>("GameStarter");
    r.add<ingamegui>("ingamegui");
    // Reports its level start and win only when the saved mode is 3.
    r.add<snowingamegui>("snowingamegui");
    // Passenger and luggage missions.
    r.add<passangercontroller>("passangercontroller");
    // passangercontroller fills this class's walk targets at each pick-up and drop.
    r.add<passangerMovement>("passangerMovement");
    // A pick-up or a luggage drop looks for this component below the vehicle first and tells it to
    // await the next character.
    r.add<PassengrPath>("PassengrPath");
    r.add<PassengerStop>("PassengerStop");
    // Parking objectives and their helpers.
    r.add<Parklevels>("Parklevels");
    r.add<ParkingLevelEnd>("ParkingLevelEnd");
    r.add<Parking>("Parking");
    r.add<BusPark>("BusPark");
    r.add<triger2>("triger2");
    r.add<parking_sign>("parking_sign");
    // Uses the shared LevelHandle as soon as the vehicle enters, so a level with checkpoints needs
    // one.
    r.add<pointchecker>("pointchecker");
    r.add<stop_me>("stop_me");
    // World actors: traffic, lights, pedestrians, police, gates, effects.
    r.add<moving_car>("moving_car");
    r.add<trafic_light>("trafic_light");
    r.add<walkingDie>("walkingDie");
    // Takes its volume from the sound flag that snowingamegui clears on pause and sets again on
    // resume.
    r.add<police_siran>("police_siran");
    // Stands still while GameManager1::is_light_red is set.
    r.add<rotating>("rotating");
    r.add<collisionDetector>("collisionDetector");
    r.add<destroy_auto>("destroy_auto");
    r.add<Animationtriger>("Animationtriger");
    r.add<triggercolor>("triggercolor");
    r.add<ArrowLookUp>("ArrowLookUp");
    // The race against the computer car.
    r.add<RaceModeUI>("RaceModeUI");
    r.add<RacingMode>("RacingMode");
    r.add<RacingLevelHandling>("RacingLevelHandling");
    r.add<OpponentSearching>("OpponentSearching");
    r.add<FinishTrigger>("FinishTrigger");
    r.add<AISpeed>("AISpeed");
    r.add<NitroEffect>("NitroEffect");
}

} // namespace game

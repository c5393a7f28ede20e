// src/gameplay/RacingLevelHandling.h
#pragma once

#include "platform/core/behaviour.h"

namespace game {

// On each race track: where the player's vehicle, the opponent car and the
// cut-scene are created (the position and rotation of each object), the
// opponent's path (its waypoints, in driving order, ending past the finish
// line) and its top speed on the track before any speed zone changes it.
class RacingLevelHandling final : public engine::Component {
public:
    engine::Ref<engine::Object> Player_Pos;
    engine::Ref<engine::Object> AI_Start_Pos;
    engine::Ref<engine::Object> CutsenePoint;
    engine::List<engine::Ref<engine::Object>> waypoints;
    float AISpeed = 60.0f; // km/h, > 0

    static void reflect(engine::ClassBuilder<RacingLevelHandling>& c);
};

} // namespace game

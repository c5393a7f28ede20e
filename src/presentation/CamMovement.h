// src/presentation/CamMovement.h
#pragma once

#include "platform/core/behaviour.h"

namespace game {

// Turns its camera by one-finger drags anywhere on the screen: a drag across
// the whole width turns the yaw by 180 degrees, one up the whole height
// takes 90 off the pitch. Each drag starts from the angles the last one left.
// Finger positions are screen pixels with y running up.
class CamMovement final : public engine::Behaviour {
public:
    engine::Vec3 firstpoint { 0 }; // where the drag began (z 0)
    engine::Vec3 secondpoint { 0 }; // where the finger is now (z 0)
    float xAngle = 0.0f; // yaw
    float yAngle = 0.0f; // pitch
    float xAngTemp = 0.0f; // yaw when the drag began
    float yAngTemp = 0.0f; // pitch when the drag began

    static void reflect(engine::ClassBuilder<CamMovement>& c);

private:
    void on_start() override;
    void on_frame() override;
};

} // namespace game

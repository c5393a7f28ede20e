// src/presentation/OrbitMovement.h
#pragma once

#include "platform/core/behaviour.h"

namespace game {

// Orbits its camera round `target`, turned by drags on the scene's
// FixedTouchField: a drag gives the orbit a yaw and pitch velocity (degrees
// a frame) that goes on after the finger lifts and dies away at smoothTime
// per second. The pitch stays within yMinLimit..yMaxLimit; the yaw is free.
// Does nothing while `target` is empty.
class OrbitMovement final : public engine::Behaviour {
public:
    engine::Ref<engine::Object> target;
    float distance = 5.0f; // from the target along the view
    float xSpeed = 120.0f; // drag sensitivity, yaw
    float ySpeed = 120.0f; // drag sensitivity, pitch
    float yMinLimit = -20.0f;
    float yMaxLimit = 80.0f;
    float smoothTime = 2.0f; // velocity decay, per second
    float rotationYAxis = 0.0f; // current yaw
    float rotationXAxis = 0.0f; // current pitch
    float velocityX = 0.0f; // degrees a frame
    float velocityY = 0.0f;
    float xpos = 0.0f; // the camera's offset in its own view space
    float ypos = 0.0f;
    float radius = 2.0f; // where the camera is put when it first runs
    // Kept for content that sets them; the orbit does not read them.
    float distanceMin = 0.5f;
    float distanceMax = 15.0f;
    engine::Vec3 axis { 0, 1, 0 };
    engine::Vec3 desiredPosition { 0 };
    float radiusSpeed = 0.5f;
    float rotationSpeed = 80.0f;

    static inline engine::Ref<OrbitMovement> instance;
    static inline float HorizontalInput = 0.0f;
    static inline engine::Vec3 currentPos { 0 };

    float GetX() const { return velocityX; }
    // Folds one turn off an angle beyond +-360, then clamps it to min..max.
    static float ClampAngle(float angle, float min, float max);

    static void reflect(engine::ClassBuilder<OrbitMovement>& c);

private:
    void on_enable() override { instance = this; }
    void on_start() override;
    void on_late_frame() override;
};

// Puts `o` at `radius` from `centre`, in the direction it lies now (on the
// centre itself when it is within 0.00001 of it).
void place_on_sphere(engine::Object& o, engine::Vec3 centre, float radius);
// The unit vector from `from` to `to`, or zero when they are within 0.00001.
engine::Vec3 direction_or_zero(engine::Vec3 from, engine::Vec3 to);

} // namespace game

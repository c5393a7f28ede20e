// src/presentation/CameraRotating.h
#pragma once

#include "platform/core/behaviour.h"

namespace game {

// Circles its object round `center` about `axis` at rotationSpeed degrees a
// second (turning it as it goes), easing it back to `radius` from the centre
// at radiusSpeed units a second. Does nothing while `center` is empty.
class CameraRotating final : public engine::Behaviour {
public:
    engine::Ref<engine::Object> center;
    engine::Vec3 axis { 0, 1, 0 };
    engine::Vec3 desiredPosition { 0 }; // the point on the circle it is moving to this frame
    float radius = 2.0f;
    float radiusSpeed = 0.5f;
    float rotationSpeed = 80.0f;

    static inline engine::Vec3 currentPos { 0 };

    static void reflect(engine::ClassBuilder<CameraRotating>& c);

private:
    void on_start() override;
    void on_frame() override;
};

// Turns `o` by `degrees` about the line through `point` along `axis`, its
// orientation with it. A zero axis turns nothing.
void rotate_around(engine::Object& o, engine::Vec3 point, engine::Vec3 axis, float degrees);

} // namespace game

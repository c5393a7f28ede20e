// src/presentation/Rotate_CharacterByTouch.h
#pragma once

#include "platform/core/behaviour.h"
#include "platform/core/input.h"

namespace game {

// The garage turntable: the first finger moving across the screen turns the
// object about the world vertical by rotationSpeed degrees a pixel (moving
// right turns it counter-clockwise seen from above). With a `center` the
// object first faces it on every moving frame, so only that frame's turn
// shows.
class Rotate_CharacterByTouch final : public engine::Behaviour {
public:
    engine::Touch touch; // the first touch of this frame
    engine::Quat rotationY { 1, 0, 0, 0 }; // this frame's turn
    engine::Ref<engine::Object> center;
    float rotationSpeed = 1.0f; // degrees a pixel

    static void reflect(engine::ClassBuilder<Rotate_CharacterByTouch>& c);

private:
    void on_frame() override;
};

// Turns `o` so that its forward axis points at `point` (world up kept up).
// Nothing turns when the point is on it or straight above or below it.
void face(engine::Object& o, engine::Vec3 point);

} // namespace game

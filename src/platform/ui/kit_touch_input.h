// src/platform/ui/kit_touch_input.h
#pragma once

#include "platform/core/world.h"
#include "platform/physics/kit.h"
#include "platform/ui/steering_wheel.h"
#include "platform/ui/touch_area.h"

namespace engine::ui {

// Feeds the on-screen pedals, arrows and wheel to the vehicle kit's input
// each frame. An empty widget field is not fed; an empty kit means the
// first active MobileInput.
class KitTouchInput final : public Behaviour {
public:
    Ref<physics::MobileInput> kit;
    Ref<TouchArea> left, right, throttle, brake, handbrake;
    Ref<SteeringWheel> wheel;

    static void reflect(ClassBuilder<KitTouchInput>& c)
    {
        c.field("kit", &KitTouchInput::kit)
            .field("left", &KitTouchInput::left)
            .field("right", &KitTouchInput::right)
            .field("throttle", &KitTouchInput::throttle)
            .field("brake", &KitTouchInput::brake)
            .field("handbrake", &KitTouchInput::handbrake)
            .field("wheel", &KitTouchInput::wheel);
    }

private:
    void on_frame() override;
};

} // namespace engine::ui

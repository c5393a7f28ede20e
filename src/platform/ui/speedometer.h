// src/platform/ui/speedometer.h
#pragma once

#include <string>

#include "platform/core/behaviour.h"
#include "platform/physics/kit.h"
#include "platform/ui/text.h"

namespace engine::ui {

// Shows a vehicle's speed on a label in whole km/h (forwards or backwards
// alike) followed by the unit ("42 km/h"), each frame. An empty vehicle means the player's: the first active
// CarController, looked for until one is there (the game places the player
// after the scene loads).
class Speedometer final : public Behaviour {
public:
    Ref<physics::VehicleController> vehicle;
    Ref<Text> label;
    std::string unit = "km/h"; // empty: the number alone

    static void reflect(ClassBuilder<Speedometer>& c);

private:
    void on_late_frame() override;

    Ref<physics::VehicleController> m_found;
    int m_shown = -1;
};

} // namespace engine::ui

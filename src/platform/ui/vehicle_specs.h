// src/platform/ui/vehicle_specs.h
#pragma once

#include "platform/core/behaviour.h"
#include "platform/physics/vehicle.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace engine::ui {

// A vehicle's handling as a player reads it.
struct VehicleFigures {
    float top_speed_kmh = 0.0f;
    float acceleration = 0.0f; // m/s² from rest: the engine's force over the mass
    float to_50_seconds = 0.0f; // 0 to 50 km/h at that acceleration
    float grip = 0.0f; // the wheels' mean grip: about the g a turn can hold
    float mass_kg = 0.0f;
};
VehicleFigures vehicle_figures(const physics::VehicleDesc& d);

// A specification panel: shows the handling of a vehicle (a placed one or a
// template a scene lists) from its kit component, the values it drives with,
// as figures on labels and as bars whose fill is the figure over its full
// scale. Written each time the panel becomes active; every label and bar is
// optional.
class VehicleSpecs final : public Behaviour {
public:
    Ref<Object> vehicle; // carries a CarController or another vehicle of the kit
    Ref<Image> speedBar, accelerationBar, gripBar, massBar;
    Ref<Text> speedText, accelerationText, gripText, massText;
    // The figure at a full bar, each > 0.
    float fullSpeed = 160.0f; // km/h
    float fullAcceleration = 5.0f; // m/s²
    float fullGrip = 2.0f;
    float fullMass = 15000.0f; // kg

    static void reflect(ClassBuilder<VehicleSpecs>& c);

    // The figures shown; the vehicle's kit component missing is a script error.
    VehicleFigures figures() const;

private:
    void on_enable() override;
};

} // namespace engine::ui

/*
 * Works out a vehicle's handling figures from its description and writes them to a panel. On
 * enabling, the panel reads the kit component of its vehicle, and show puts each figure on its bar
 * and label. The full-scale fields are checked to be above 0 because show divides by them.
 */
#include "platform/ui/vehicle_specs.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "platform/physics/kit.h"

namespace engine::ui {
namespace {

// An empty string accepts the value; NaN and infinity are refused along with 0 and less.
std::string positive_scale(const float& v)
{
    return std::isfinite(v) && v > 0.0f ? std::string() : fmt::format("must be more than 0 (got {})", v);
}

// A null bar or label is passed over, so a panel may carry just some of them. A speed of 200
// against a full 160 gives 1.25, which is held at a full bar, while the label still tells the true
// figure.
void show(Image* bar, Text* label, float value, float full, std::string text)
{
    if (bar)
        bar->set_fill_amount(std::clamp(value / full, 0.0f, 1.0f));
    if (label)
        label->set_text(std::move(text));
}

} // namespace

VehicleFigures vehicle_figures(const physics::VehicleDesc& d)
{
    VehicleFigures f;
    f.top_speed_kmh = d.top_speed_kmh;
    f.mass_kg = d.mass;
    // A mass of 0 gives 0 instead of a division by zero, and so does an empty wheel list for the
    // grip below.
    f.acceleration = d.mass > 0.0f ? d.engine_force / d.mass : 0.0f;
    // 50 km/h is about 13.9 m/s: a force of 5000 on a mass of 1000 accelerates at 5 and takes
    // about 2.8 s. The acceleration is taken as constant, with no account of drag or gears.
    f.to_50_seconds = f.acceleration > 0.0f ? (50.0f / 3.6f) / f.acceleration : 0.0f;
    float grip = 0.0f;
    for (const physics::WheelDesc& w : d.wheels)
        grip += w.friction_slip;
    f.grip = d.wheels.empty() ? 0.0f : grip / static_cast<float>(d.wheels.size());
    return f;
}

void VehicleSpecs::reflect(ClassBuilder<VehicleSpecs>& c)
{
    c.field("vehicle", &VehicleSpecs::vehicle)
        .field("speedBar", &VehicleSpecs::speedBar)
        .field("accelerationBar", &VehicleSpecs::accelerationBar)
        .field("gripBar", &VehicleSpecs::gripBar)
        .field("massBar", &VehicleSpecs::massBar)
        .field("speedText", &VehicleSpecs::speedText)
        .field("accelerationText", &VehicleSpecs::accelerationText)
        .field("gripText", &VehicleSpecs::gripText)
        .field("massText", &VehicleSpecs::massText)
        .field("fullSpeed", &VehicleSpecs::fullSpeed, positive_scale)
        .field("fullAcceleration", &VehicleSpecs::fullAcceleration, positive_scale)
        .field("fullGrip", &VehicleSpecs::fullGrip, positive_scale)
        .field("fullMass", &VehicleSpecs::fullMass, positive_scale)
        .check_content([](const VehicleSpecs& s, std::vector<ContentIssue>& out) {
            const Object* v = s.vehicle.get();
            if (!v)
                out.push_back({ "vehicle", "needs the vehicle whose handling it shows" });
            else if (!v->get_component<physics::VehicleController>())
                out.push_back(
                    { "vehicle", fmt::format("{} has no vehicle of the kit (CarController)", v->path()) });
        });
}

VehicleFigures VehicleSpecs::figures() const
{
    const auto* kit = vehicle->get_component<physics::VehicleController>();
    if (!kit)
        script_error("VehicleSpecs.vehicle ({}) has no vehicle of the kit", vehicle->path());
    return vehicle_figures(kit->desc());
}

// The figures are read once per enabling, so a change to the vehicle while the panel is open shows
// the next time it is enabled. The mass bar works in kilograms and its label in tonnes: 1500 fills
// a tenth of 15000 and reads 1.5 t.
void VehicleSpecs::on_enable()
{
    const VehicleFigures f = figures();
    show(speedBar.get(), speedText.get(), f.top_speed_kmh, fullSpeed,
        fmt::format("{:.0f} km/h", f.top_speed_kmh));
    show(accelerationBar.get(), accelerationText.get(), f.acceleration, fullAcceleration,
        fmt::format("0-50 in {:.1f} s", f.to_50_seconds));
    show(gripBar.get(), gripText.get(), f.grip, fullGrip, fmt::format("{:.2f} g", f.grip));
    show(massBar.get(), massText.get(), f.mass_kg, fullMass, fmt::format("{:.1f} t", f.mass_kg / 1000.0f));
}

} // namespace engine::ui

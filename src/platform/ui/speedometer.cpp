/*
 * Writes a vehicle's rounded speed to a label late in each frame, setting the text only when the
 * whole number changes or the label is empty.
 */
#include "platform/ui/speedometer.h"

#include <cmath>

#include "platform/core/world.h"

namespace engine::ui {

void Speedometer::reflect(ClassBuilder<Speedometer>& c)
{
    c.field("vehicle", &Speedometer::vehicle)
        .field("label", &Speedometer::label)
        .field("unit", &Speedometer::unit);
}

void Speedometer::on_late_frame()
{
    Text* t = label.get();
    if (!t)
        return;
    physics::VehicleController* v = vehicle.get();
    if (!v) {
        // Once found, the vehicle is kept, and the search runs again only if that reference
        // empties.
        if (!m_found)
            m_found = world().find_first<physics::CarController>();
        v = m_found.get();
    }
    const int kmh
        = v && v->is_active_and_enabled() ? static_cast<int>(std::lround(std::abs(v->speed_kmh()))) : 0;
    if (kmh == m_shown && !t->text.empty())
        return;
    m_shown = kmh;
    t->set_text(unit.empty() ? std::to_string(kmh) : std::to_string(kmh) + " " + unit);
}

} // namespace engine::ui

/*
 * Switches the object's CameraRotating on and off with a panel, and puts back the pose saved in
 * on_awake when it goes off.
 */
#include "presentation/CircleWithPanel.h"

#include "platform/core/object.h"
#include "presentation/CameraRotating.h"

namespace game {

void CircleWithPanel::reflect(engine::ClassBuilder<CircleWithPanel>& c)
{
    c.field("panel", &CircleWithPanel::panel);
}

void CircleWithPanel::on_awake()
{
    m_position = object().transform().position();
    m_rotation = object().transform().rotation();
}

void CircleWithPanel::on_late_frame()
{
    auto* circling = object().get_component<CameraRotating>();
    if (!circling)
        return;
    const bool shown = panel && panel->active_in_hierarchy();
    // Acts only on a change, so the saved pose is written once and not held each frame. An empty
    // panel counts as not shown.
    if (circling->enabled() == shown)
        return;
    circling->set_enabled(shown);
    if (!shown) {
        object().transform().set_position(m_position);
        object().transform().set_rotation(m_rotation);
    }
}

} // namespace game

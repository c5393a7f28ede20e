#include "presentation/CameraChange.h"

namespace game {

void CameraChange::reflect(engine::ClassBuilder<CameraChange>& c)
{
    c.field("cam", &CameraChange::cam)
        .field("off", &CameraChange::off)
        .operation("changecamera", &CameraChange::changecamera)
        .static_field("instance", &CameraChange::instance);
}

void CameraChange::on_start()
{
    instance = this;
    cam->set_active(false);
}

void CameraChange::changecamera()
{
    // A toggle: every press shows the second camera if hidden and hides it if shown.
    cam->set_active(off);
    off = !off;
}

} // namespace game

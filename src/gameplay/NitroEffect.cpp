/*
 * Publishes the effect's fields and looks for a camera on its own object; without one, myCam is
 * left as it was.
 */
#include "gameplay/NitroEffect.h"

namespace game {

void NitroEffect::reflect(engine::ClassBuilder<NitroEffect>& c)
{
    c.field("target", &NitroEffect::target)
        .field("fovSpeed", &NitroEffect::fovSpeed)
        .static_field("instance", &NitroEffect::instance);
}

void NitroEffect::on_start()
{
    if (auto* cam = object().get_component<engine::render::Camera>())
        myCam = *cam;
}

} // namespace game

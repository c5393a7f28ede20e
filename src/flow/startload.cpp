/*
 * Invokes its own sceneload operation by name after a fixed delay, which loads the "splash" scene.
 */
#include "flow/startload.h"

#include "platform/core/world.h"

namespace game {

void startload::reflect(engine::ClassBuilder<startload>& c)
{
    c.operation("sceneload", &startload::sceneload);
}

void startload::on_start()
{
    invoke("sceneload", 6.9f);
}

void startload::sceneload()
{
    world().load_scene("splash");
}

} // namespace game

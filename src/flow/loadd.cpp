/*
 * Invokes its own sceneload operation by name after a fixed delay, which loads "mainMenu".
 */
#include "flow/loadd.h"

#include "platform/core/world.h"

namespace game {

void loadd::reflect(engine::ClassBuilder<loadd>& c)
{
    c.operation("sceneload", &loadd::sceneload);
}

void loadd::on_start()
{
    invoke("sceneload", 6.5f);
}

void loadd::sceneload()
{
    world().load_scene("mainMenu");
}

} // namespace game

/*
 * Waits six seconds after the behaviour starts, then loads the scene named "startscene".
 */
#include "flow/LoadLevel.h"

#include "platform/core/world.h"

namespace game {

void LoadLevel::on_start()
{
    start_routine(load_after_wait());
}

engine::Routine LoadLevel::load_after_wait()
{
    co_await engine::wait_seconds(6.0);
    world().load_scene("startscene");
}

} // namespace game

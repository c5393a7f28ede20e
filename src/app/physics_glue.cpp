// Physics and the vehicle kit inside the game.
#include "app/app.h"
#include "app/modules.h"

namespace app {

void register_physics(engine::Registry&) { }
void install_physics(App&) { }

} // namespace app

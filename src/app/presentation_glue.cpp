// Window, renderer, UI, input and audio inside the game.
#include "app/app.h"
#include "app/modules.h"

namespace app {

void register_presentation(engine::Registry&) { }
void install_presentation(App&) { }

} // namespace app

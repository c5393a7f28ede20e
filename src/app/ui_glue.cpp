// Canvases, widgets and the UI event system inside the game.
#include "app/app.h"
#include "app/modules.h"

namespace app {

void register_ui(engine::Registry&) { }
void install_ui(App&) { }

} // namespace app

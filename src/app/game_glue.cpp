// The game's classes, folder by folder, after the engine's components.
#include "app/modules.h"
#include "flow/register.h"
#include "gameplay/register.h"
#include "menus/register.h"
#include "presentation/register.h"
#include "services/register.h"
#include "state/register.h"

namespace app {

void register_game(engine::Registry& r)
{
    game::register_state(r);
    game::register_presentation(r);
    game::register_flow(r);
    game::register_gameplay(r);
    game::register_services(r);
    game::register_menus(r);
}

} // namespace app

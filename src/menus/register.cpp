/*
 * Adds the menu's component classes to the engine's registry, each under a text name equal to its
 * C++ class name.
 */
#include "menus/register.h"

#include "menus/ApplicationManager.h"
#include "menus/ModesSelection.h"
#include "menus/Profile.h"
#include "menus/gun.h"
#include "menus/level_next_controller.h"
#include "menus/level_selection.h"
#include "menus/mainManu.h"
#include "menus/nec_selection.h"
#include "menus/parkinglevelselection.h"
#include "menus/parkinglevelselection2.h"
#include "menus/show_value.h"
#include "menus/snowlevel_selection.h"
#include "menus/snowlevel_selection2.h"
#include "menus/weaponSelection.h"

namespace game {

void register_menus(engine::Registry& r)
{
    // The string is separate from the C++ type, so renaming a class does not change the name it is
    // registered under. Registration also matters to code that looks classes up by type:
    // weaponSelection::refresh_labels asks the engine's registry for show_value to find the labels
    // it refreshes.
    r.add<mainManu>("mainManu");
    r.add<nec_selection>("nec_selection");
    r.add<ApplicationManager>("ApplicationManager");
    r.add<ModesSelection>("ModesSelection");
    r.add<parkinglevelselection>("parkinglevelselection");
    r.add<snowlevel_selection2>("snowlevel_selection2");
    r.add<snowlevel_selection>("snowlevel_selection");
    r.add<level_selection>("level_selection");
    r.add<parkinglevelselection2>("parkinglevelselection2");
    r.add<level_next_controller>("level_next_controller");
    r.add<weaponSelection>("weaponSelection");
    r.add<gun>("gun");
    r.add<show_value>("show_value");
    r.add<Profile>("Profile");
}

} // namespace game

/*
 * Leaves a panel for the one recorded through set_panel, either at once or after a delay that
 * gives the closing animation time to play.
 */
#include "menus/nec_selection.h"

#include "menus/menu_common.h"
#include "platform/anim/animator.h"

namespace game {

void nec_selection::reflect(engine::ClassBuilder<nec_selection>& c)
{
    c.operation("set_panel", &nec_selection::set_panel)
        .operation("nec_back_pressed", &nec_selection::nec_back_pressed)
        .operation("back_style_pressed", &nec_selection::back_style_pressed);
}

void nec_selection::nec_back_pressed()
{
    menu::show(pre_panel, true);
    object().set_active(false);
}

void nec_selection::back_style_pressed()
{
    if (auto* anim = get_component<engine::anim::Animator>()) {
        anim->set_bool("back", true);
        // The delay comes first because nec_back_pressed deactivates this object, which would cut
        // the animation short.
        invoke("nec_back_pressed", 1.4f);
    } else {
        nec_back_pressed();
    }
}

} // namespace game

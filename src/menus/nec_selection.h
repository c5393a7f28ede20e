// src/menus/nec_selection.h
#pragma once

#include "platform/core/behaviour.h"

namespace game {

// A panel's back button: returns to the recorded panel, after the panel's
// closing animation when it has an Animator with "back".
class nec_selection final : public engine::Behaviour {
public:
    void set_panel(engine::Ref<engine::Object> panel) { pre_panel = panel; }
    void nec_back_pressed();
    void back_style_pressed();

    static void reflect(engine::ClassBuilder<nec_selection>& c);

private:
    engine::Ref<engine::Object> pre_panel;
};

} // namespace game

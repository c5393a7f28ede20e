// src/menus/mainManu.h
#pragma once

#include "platform/core/behaviour.h"

namespace game {

// The main menu. Each time its object becomes active it runs the first-run
// set-up of the store, which also repairs keys gone missing later.
class mainManu final : public engine::Behaviour {
public:
    // Creates missing keys with their first-run values and loads the
    // volumes into the shared state; existing values are left alone.
    void setPlayerprefs();

    static void reflect(engine::ClassBuilder<mainManu>& c);

private:
    void on_enable() override { setPlayerprefs(); }
};

} // namespace game

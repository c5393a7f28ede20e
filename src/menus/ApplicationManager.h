// src/menus/ApplicationManager.h
#pragma once

#include "platform/core/behaviour.h"

namespace game {

// Quits the game through the operating system.
class ApplicationManager final : public engine::Behaviour {
public:
    void Quit();

    static void reflect(engine::ClassBuilder<ApplicationManager>& c);
};

} // namespace game

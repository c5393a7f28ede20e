// src/menus/register.h
#pragma once

#include "platform/core/reflection.h"

namespace game {

// The main menu's classes.
void register_menus(engine::Registry& r);

} // namespace game

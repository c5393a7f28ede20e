// src/state/register.h
#pragma once

#include "platform/core/reflection.h"

namespace game {

// The shared-state classes and their statics.
void register_state(engine::Registry& r);

} // namespace game

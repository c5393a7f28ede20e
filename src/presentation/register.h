// src/presentation/register.h
#pragma once

#include "platform/core/reflection.h"

namespace game {

// The sound players and the volume keepers.
void register_presentation(engine::Registry& r);

} // namespace game

// src/gameplay/register.h
#pragma once

#include "platform/core/reflection.h"

namespace game {

// Level set-up, countdown, level label and first-level buttons; the
// passenger and luggage missions and the parking objectives.
void register_gameplay(engine::Registry& r);

} // namespace game

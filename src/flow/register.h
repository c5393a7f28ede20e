// src/flow/register.h
#pragma once

#include "platform/core/reflection.h"

namespace game {

// Start-up loaders, the privacy notice, the app-open gate, the loading screen.
void register_flow(engine::Registry& r);

} // namespace game

// src/services/register.h
#pragma once

#include "platform/core/reflection.h"

namespace game {

// The analytics reporter.
void register_services(engine::Registry& r);

} // namespace game

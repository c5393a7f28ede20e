// src/services/ads_icon_handler.h
#pragma once

#include "platform/core/behaviour.h"

namespace game {

// Kept on advert icons in the scenes; it does nothing.
class ads_icon_handler final : public engine::Behaviour {
public:
    static void reflect(engine::ClassBuilder<ads_icon_handler>&) { }
};

} // namespace game

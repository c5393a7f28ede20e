// src/gameplay/BusPark.h
#pragma once

#include "platform/core/behaviour.h"

namespace game {

// A camera zone: its camera is on while the vehicle part tagged "cube" is
// inside; any collider leaving switches it off.
class BusPark final : public engine::Behaviour {
public:
    engine::Ref<engine::Object> PickPointcamera;

    static void reflect(engine::ClassBuilder<BusPark>& c);

private:
    void on_trigger_enter(const engine::Contact& contact) override;
    void on_trigger_exit(const engine::Contact& contact) override;
};

} // namespace game

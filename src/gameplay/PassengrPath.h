// src/gameplay/PassengrPath.h
#pragma once

#include "platform/core/behaviour.h"

namespace game {

// The player's vehicle's boarding trigger, on the vehicle or a child of it:
// a character tagged "Passenger" entering it ends the boarding (the vehicle
// is free again, +30 s) or, in a luggage level, loads or unloads the bag
// carried on the vehicle. On a child it hears only its own trigger, not the
// vehicle's body, which passengers leaving the vehicle start inside.
class PassengrPath final : public engine::Behaviour {
public:
    static inline engine::Ref<PassengrPath> instance;

    engine::List<engine::Ref<engine::Object>> bags; // carried on the vehicle, hidden on activation

    static void reflect(engine::ClassBuilder<PassengrPath>& c);

private:
    void on_enable() override;
    void on_trigger_enter(const engine::Contact& contact) override;
    // Ends the fade 2 real seconds after an arrival.
    engine::Routine disableFadeScreen(engine::Ref<engine::Object> arriving);
};

} // namespace game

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

    // The vehicle is held for a character to reach it (a pick-up, or a
    // luggage drop): the next "Passenger" to enter counts, once.
    void await_arrival() { m_awaiting = true; }

private:
    void on_enable() override;
    void on_trigger_enter(const engine::Contact& contact) override;
    // Ends the fade 2 real seconds after an arrival.
    engine::Routine disableFadeScreen(engine::Ref<engine::Object> arriving);

    // Set from a pick-up or luggage drop to the first arrival. Characters are
    // tagged "Passenger" again after they arrive and porters stay in the
    // street (at a drop all of them start inside the trigger), so without it
    // every porter the vehicle meets would pay the hand-over again.
    bool m_awaiting = false;
};

} // namespace game

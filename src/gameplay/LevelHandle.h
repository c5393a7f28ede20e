// src/gameplay/LevelHandle.h
#pragma once

#include "platform/core/behaviour.h"

namespace game {

// One per level content object: where the vehicle starts, the figures the
// start panel shows, and the level's mission: an ordered list of pick-up,
// drop and finish points, of which at most one is active, and a list of
// direction objects shown one at a time. Both share the progress `counter`.
class LevelHandle final : public engine::Behaviour {
public:
    // The handle of the current level (the last one activated).
    static inline engine::Ref<LevelHandle> instance;

    engine::Ref<engine::Object> start_position;
    int counter = 0; // the current point, and the current direction object
    // The characters: passengers, or porters in a luggage level. Entries 0,
    // 1 and 2 get walk targets.
    engine::List<engine::Ref<engine::Object>> passangers;
    int no_of_passengers = 0; // shown on the start panel only
    int no_of_Bags = 0;
    engine::List<engine::Ref<engine::Object>> picksanddroppoints; // each with a passangercontroller
    engine::List<engine::Ref<engine::Object>> PointDirection;
    bool is_packages = false; // a luggage level
    int temp = 0; // the bag of the level, 0 or 1

    void off_all_Passangers();
    void on_all_Passangers();
    void setpickupposition();
    void set_all_picksupPoints();
    void EndPointDirection();
    void GameCompleted();

    static void reflect(engine::ClassBuilder<LevelHandle>& c);

private:
    void on_enable() override;
    engine::Routine complete(int mode);
    void hide_points();
};

} // namespace game

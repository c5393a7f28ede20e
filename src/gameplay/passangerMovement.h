// src/gameplay/passangerMovement.h
#pragma once

#include "platform/core/behaviour.h"

namespace game {

// A passenger or porter: walks toward its targets every frame on real
// time, so characters keep walking while the game is paused, and holds the
// bags it carries.
class passangerMovement final : public engine::Behaviour {
public:
    // The character activated last: the missions give it targets and bags.
    static inline engine::Ref<passangerMovement> instance;

    engine::List<engine::Ref<engine::Object>> bag; // bags in its hands, hidden on activation
    engine::Ref<engine::Object> target; // approached at movementSpeed
    engine::Ref<engine::Object> target1; // at 0.55 per second
    engine::Ref<engine::Object> target2; // at 0.45 per second
    float movementSpeed = 2.0f; // fraction of the way per second
    bool ismoving = false;
    bool isReciever = false;
    int temp = 0;

    // target, target1 or target2 for 0, 1, 2; other values are a script error.
    engine::Ref<engine::Object>& walk_target(int i);

    static void reflect(engine::ClassBuilder<passangerMovement>& c);

private:
    void on_enable() override;
    void on_frame() override;
};

} // namespace game

// src/gameplay/parking_sign.h
#pragma once

#include "platform/core/behaviour.h"

namespace game {

// A sign or arrow model that faces the one object every sign faces, once
// that is set (change_arrow); until then it stays as placed.
class parking_sign final : public engine::Behaviour {
public:
    static inline engine::Ref<engine::Object> park;

    // Turns every sign of the scene toward `target`.
    static void change_arrow(engine::Ref<engine::Object> target) { park = target; }

    static void reflect(engine::ClassBuilder<parking_sign>& c);

private:
    void on_frame() override;
};

} // namespace game

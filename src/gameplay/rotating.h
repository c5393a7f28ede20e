// src/gameplay/rotating.h
#pragma once

#include "platform/core/behaviour.h"

namespace game {

// A spinning part (a wheel, a sign): turns by fixed angles every frame, not
// scaled by time (so also during a pause), and stands still while a light is
// red. With `is_tyre_off` it spins only for `wait_time` after each activation.
class rotating final : public engine::Behaviour {
public:
    float xAngle = 0.0f, yAngle = 0.0f, zAngle = 0.0f; // degrees a frame
    bool is_self = true; // about its own axes; false: the world's
    bool is_tyre_off = false;
    float wait_time = 0.0f; // game seconds
    float x = 0.0f, y = 0.0f, z = 0.0f; // the angles saved at activation

    void off_me();

    static void reflect(engine::ClassBuilder<rotating>& c);

private:
    void on_enable() override;
    void on_disable() override;
    void on_frame() override;
};

} // namespace game

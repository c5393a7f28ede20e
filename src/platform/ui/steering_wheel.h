// src/platform/ui/steering_wheel.h
#pragma once

#include <optional>

#include "platform/ui/pointer_target.h"

namespace engine::ui {

// An on-screen wheel: one pointer drags it round its rect's centre, up to
// maxAngle either way; released, it springs back to the centre. Its turn is
// written to its object's UiRect rotation, so what sits on it turns along.
class SteeringWheel final : public PointerTarget {
public:
    float maxAngle = 180.0f; // degrees each way, > 0
    float releaseSpeed = 360.0f; // degrees per real second back to the centre

    // Degrees, clockwise positive (steering right).
    float angle() const { return m_angle.value; }
    // -1 full left .. 1 full right.
    float value() const;
    bool is_held() const { return m_pointer.value.has_value(); }

    // Once a frame: springs back while released (real seconds) and shows
    // the turn on the UiRect.
    void update(float real_dt);

    static void reflect(ClassBuilder<SteeringWheel>& c);

private:
    void on_disable() override;
    void pointer_down(World&, const PointerInfo& p) override;
    void pointer_move(World&, const PointerInfo& p) override;
    void pointer_up(World&, const PointerInfo& p) override;

    Fresh<std::optional<long long>> m_pointer; // the pointer turning it
    Fresh<float> m_angle;
    Fresh<std::optional<float>> m_last; // the pointer's bearing last seen, degrees
};

} // namespace engine::ui

// src/presentation/CircleWithPanel.h
#pragma once

#include "platform/core/behaviour.h"
#include "platform/core/math.h"

namespace game {

// Lets its object's CameraRotating circle only while a panel is shown (the
// main menu's slow turn round the showroom); elsewhere the circling stops and
// the object is back at the pose the scene gave it (the garage's still view).
class CircleWithPanel final : public engine::Behaviour {
public:
    engine::Ref<engine::Object> panel;

    static void reflect(engine::ClassBuilder<CircleWithPanel>& c);

private:
    engine::Vec3 m_position { 0.0f };
    engine::Quat m_rotation {};

    void on_awake() override;
    void on_start() override { on_late_frame(); }
    void on_late_frame() override;
};

} // namespace game

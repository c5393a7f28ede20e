// src/gameplay/NitroEffect.h
#pragma once

#include "platform/core/behaviour.h"
#include "platform/render/components.h"

namespace game {

// On a race camera: registers itself and keeps its own camera for a nitro
// field-of-view effect. No race operation starts the effect yet.
class NitroEffect final : public engine::Behaviour {
public:
    static inline engine::Ref<NitroEffect> instance;

    engine::Ref<engine::render::Camera> myCam; // its own camera, found when it first runs
    engine::Ref<engine::Object> target;
    float fovSpeed = 2.0f;

    static void reflect(engine::ClassBuilder<NitroEffect>& c);

private:
    void on_enable() override { instance = this; }
    void on_start() override;
};

} // namespace game

// src/presentation/CameraChange.h
#pragma once

#include "platform/core/behaviour.h"

namespace game {

// The camera switch: hides the second camera `cam` when it first runs;
// each changecamera (the switch button) shows it or hides it again.
class CameraChange final : public engine::Behaviour {
public:
    engine::Ref<engine::Object> cam;
    bool off = true; // the second camera is hidden

    static inline engine::Ref<CameraChange> instance;

    void changecamera();

    static void reflect(engine::ClassBuilder<CameraChange>& c);

private:
    void on_start() override;
};

} // namespace game

// src/flow/LoadingProgress.h
#pragma once

#include "platform/core/behaviour.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace game {

// What the player sees while a loading panel waits: a bar that fills over
// `duration` game seconds from the panel's first activation, and its
// percentage. Only a display: the load itself is timed by its loader.
class LoadingProgress final : public engine::Behaviour {
public:
    engine::Ref<engine::ui::Image> bar;
    engine::Ref<engine::ui::Text> label; // optional
    float duration = 6.5f; // seconds, > 0

    static void reflect(engine::ClassBuilder<LoadingProgress>& c);

private:
    void on_start() override;
    void on_frame() override;

    float m_elapsed = 0.0f;
};

} // namespace game

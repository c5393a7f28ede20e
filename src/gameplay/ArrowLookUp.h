// src/gameplay/ArrowLookUp.h
#pragma once

#include "platform/core/behaviour.h"

namespace game {

// The direction arrow: every frame it turns about the vertical axis to face
// the active object tagged "direction" (the level's current objective), and
// keeps its heading while there is none.
class ArrowLookUp final : public engine::Behaviour {
public:
    engine::Ref<engine::Object> target; // not read: the arrow finds its target by tag

    static void reflect(engine::ClassBuilder<ArrowLookUp>& c);

private:
    void on_frame() override;
};

} // namespace game

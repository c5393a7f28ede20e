// src/presentation/ShowWithPanel.h
#pragma once

#include "platform/core/behaviour.h"

namespace game {

// Keeps objects shown exactly while a panel is: the race scene's driving
// controls (their own canvas) follow its in-race panel, so they are hidden
// on the opponent screen, in the cut-scene, in the pause and at the outcome.
class ShowWithPanel final : public engine::Behaviour {
public:
    engine::Ref<engine::Object> panel;
    engine::List<engine::Ref<engine::Object>> objects;

    static void reflect(engine::ClassBuilder<ShowWithPanel>& c);

private:
    void on_start() override { on_late_frame(); }
    void on_late_frame() override;
};

} // namespace game

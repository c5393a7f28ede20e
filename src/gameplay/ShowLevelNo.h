// src/gameplay/ShowLevelNo.h
#pragma once

#include "platform/core/behaviour.h"
#include "platform/ui/text.h"

namespace game {

// Shows "Level n" for the level of the scene's set-up when it first runs.
class ShowLevelNo final : public engine::Behaviour {
public:
    engine::Ref<engine::ui::Text> levelno;

    static void reflect(engine::ClassBuilder<ShowLevelNo>& c) { c.field("levelno", &ShowLevelNo::levelno); }

private:
    void on_start() override;
};

} // namespace game

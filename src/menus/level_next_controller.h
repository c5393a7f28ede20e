// src/menus/level_next_controller.h
#pragma once

#include <string>

#include "platform/core/behaviour.h"

namespace game {

// A grid's page chooser: when it becomes active it opens the page holding
// the grid's furthest unlocked level (the last page when the count lies
// past it), and its arrows step through pages 1 to n − 1 with wrap-around.
class level_next_controller final : public engine::Behaviour {
public:
    engine::List<engine::Ref<engine::Object>> Panels; // by page number; entry 0 never shown
    int level_in_panel = 10;
    int count = 1;
    int temp = 0;
    float value = 0.0f;
    // The unlocked-count key of the grid it serves.
    std::string unlockKey = "unlock_level";

    void active_panel();
    void next_btn();
    void pre_btn();

    static void reflect(engine::ClassBuilder<level_next_controller>& c);

private:
    void on_enable() override { active_panel(); }
    void open(bool forward);
};

} // namespace game

// src/menus/parkinglevelselection2.h
#pragma once

#include "menus/level_grid.h"

namespace game {

// A 26-level grid on "Parking_level_mode2", which only the first-run
// set-up writes; no level button lights it.
class parkinglevelselection2 final : public LevelGrid {
public:
    static inline engine::Ref<parkinglevelselection2> instance; // the grid whose panel became active last
    static inline int totel_level = 26;

    void right_btn_Pressed();
    void left_btn_Pressed();
    void right1_btn_Pressed();
    void left1_btn_Pressed();

    static void reflect(engine::ClassBuilder<parkinglevelselection2>& c);

private:
    std::string_view count_key() const override { return "Parking_level_mode2"; }
    int total() const override { return totel_level; }
    void register_instance() override { instance = this; }
};

} // namespace game

// src/menus/snowlevel_selection.h
#pragma once

#include "menus/level_grid.h"

namespace game {

// The mode-4 level grid, levels 1 to 15: unlocked up to the higher of
// "Parking_level" (the mode's current level) and mode 4's own unlocked count.
class snowlevel_selection final : public LevelGrid {
public:
    static inline engine::Ref<snowlevel_selection> instance; // the grid whose panel became active last
    static inline int totel_level = 16;

    // The advert unlock of one more mode-4 level.
    void lvllck2();
    void right_btn_Pressed();
    void left_btn_Pressed();

    static void reflect(engine::ClassBuilder<snowlevel_selection>& c);

private:
    std::string_view count_key() const override { return "Parking_level"; }
    int total() const override { return totel_level; }
    void register_instance() override { instance = this; }
    void snow_right();
    void snow_left();
};

} // namespace game

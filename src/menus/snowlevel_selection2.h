// src/menus/snowlevel_selection2.h
#pragma once

#include "menus/level_grid.h"

namespace game {

// The mode-3 level grid ("snowunlock_level"), levels 1 to 15.
class snowlevel_selection2 final : public LevelGrid {
public:
    static inline engine::Ref<snowlevel_selection2> instance; // the grid whose panel became active last
    static inline int totel_level = 16;

    // The advert unlock of one more mode-3 level.
    void lvllck1();
    void right_btn_Pressed();
    void left_btn_Pressed();

    static void reflect(engine::ClassBuilder<snowlevel_selection2>& c);

private:
    std::string_view count_key() const override { return "snowunlock_level"; }
    int total() const override { return totel_level; }
    void register_instance() override { instance = this; }
    void snow_right();
    void snow_left();
};

} // namespace game

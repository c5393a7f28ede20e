// src/menus/parkinglevelselection.h
#pragma once

#include "menus/level_grid.h"

namespace game {

// The mode-1 level grid ("unlock_level"). It shows every level mode 1 plays, 1 to 25.
class parkinglevelselection final : public LevelGrid {
public:
    static inline engine::Ref<parkinglevelselection> instance; // the grid whose panel became active last
    static inline int totel_level = 26;

    // The advert unlock of one more mode-1 level.
    void lvllck();
    // One more on "snow_level" (its markers only; the grid reads "unlock_level").
    void lvllck1();
    void left1_btn_Pressed();

    static void reflect(engine::ClassBuilder<parkinglevelselection>& c);

private:
    std::string_view count_key() const override { return "unlock_level"; }
    int total() const override { return totel_level; }
    void register_instance() override { instance = this; }
};

} // namespace game

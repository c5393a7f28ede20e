// src/menus/level_selection.h
#pragma once

#include "menus/level_grid.h"

namespace game {

// A mode-1 level grid on the keys of mode 1, levels 1 to 19; only
// mainManu.openLevelSelection opens its panel.
class level_selection final : public LevelGrid {
public:
    static inline engine::Ref<level_selection> instance; // the grid whose panel became active last
    static inline int totel_level = 20;

    void right_btn_Pressed();
    void left_btn_Pressed();
    void right1_btn_Pressed();
    void right1_btn_pressed();

    static void reflect(engine::ClassBuilder<level_selection>& c);

private:
    std::string_view count_key() const override { return "unlock_level"; }
    int total() const override { return totel_level; }
    void register_instance() override { instance = this; }
};

} // namespace game

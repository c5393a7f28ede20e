// src/gameplay/GameStarter.h
#pragma once

#include "platform/anim/animator.h"
#include "platform/core/behaviour.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace game {

class interactiveSound;

// The level set-up of an academy scene: reads the mode and level from the
// store, places the level's content and the chosen vehicle at the level's
// start position, fills the start panel and sets the countdown. The start
// panel's button starts the level.
class GameStarter final : public engine::Behaviour {
public:
    static inline engine::Ref<GameStarter> instance;

    engine::Ref<engine::Object> traffic;
    engine::Ref<engine::Object> showLevelno;
    engine::Ref<engine::ui::Image> fadeScreen; // with an Animator on its object
    engine::Ref<engine::Object> start_panel;
    engine::Ref<engine::ui::Text> No_of_Passenger_in_Level;
    engine::Ref<engine::ui::Text> No_of_Bags_in_Level;
    engine::Ref<engine::ui::Text> GivenTime;
    engine::Ref<engine::Object> callPanel;
    engine::Ref<engine::Object> GameTime; // carries the Timer
    engine::Ref<engine::Object> ingame_panel;
    engine::List<engine::Ref<engine::Object>> Players; // by vehicle number; 0 unused
    engine::List<engine::Ref<engine::Object>> PlayerBGMusic; // by vehicle number
    engine::Ref<engine::Object> level_start_pos;
    engine::List<engine::Ref<engine::Object>> Levels; // by level number; 0 unused
    engine::Ref<engine::Object> controls_canvas;
    int level_no = 1;
    engine::List<int> LevelTime; // whole seconds, by level number
    engine::List<int> LevelReward;

    void fade();
    void completefade();
    void callPanelShow();
    void start_game();
    void initial_level();

    // The placed content of the current level (empty before placing).
    engine::Object* placed_level() const { return m_temp_level.get(); }

    static void reflect(engine::ClassBuilder<GameStarter>& c);

private:
    void on_awake() override;
    void on_enable() override;
    void on_start() override;
    // False when the level is past the last one and the menu loads instead.
    bool place_level();
    void set_fade(bool on);
    engine::anim::Animator& fade_animator() const;
    void quiet_named_scenes(bool reset_time, const char* const (&names)[3]);

    engine::Ref<engine::Object> m_temp_level;
    int m_player_no = 0;
    int m_mode_no = 0;
    engine::Ref<interactiveSound> m_intrcsound;
    engine::Ref<engine::Object> m_gui; // the level panel controller's object
};

} // namespace game

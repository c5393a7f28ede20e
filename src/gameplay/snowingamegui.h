// src/gameplay/snowingamegui.h
#pragma once

#include "platform/core/behaviour.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace game {

class interactiveSound;

// The panel controller of the snow levels (mode 3): the in-level, pause,
// fail, success, revive-offer and loading panels, the control scheme, the
// win and the fail, the level reward and the snow unlocks. It also fails a
// snow level whose countdown ran out (the countdown calls it in mode 3).
class snowingamegui final : public engine::Behaviour {
public:
    // The live controller, set each time one becomes active.
    static inline engine::Ref<snowingamegui> instance;

    // Shown when the controller first runs; the missions hide and show entry 0.
    engine::List<engine::Ref<engine::Object>> disable_obj;
    engine::Ref<engine::Object> ingame_panel;
    engine::Ref<engine::Object> pause_panel;
    engine::Ref<engine::Object> fail_panel;
    engine::Ref<engine::Object> level_success;
    engine::Ref<engine::Object> loading_panel; // carries a Loading
    engine::List<engine::Ref<engine::Object>> control_active; // highlight by scheme 0, 1, 2
    engine::List<int> LevelReward; // coins by snow level
    engine::Ref<engine::ui::Text> coins_txt;
    // Fuel and fill gauges, filled by a revive; optional.
    engine::Ref<engine::ui::Image> petrol_bar;
    engine::Ref<engine::ui::Image> fill_bar;
    engine::Ref<engine::Object> resume_panel; // the revive offer
    int sceneNo = 6; // the scene restart loads

    void Win_game();
    void fail_game();
    void paused_btn_pressed();
    void resume_btn_pressed();
    void home_btn_pressed();
    void next_btn_pressed();
    void restart_btn_pressed();
    void control_btn_pressed(int no);
    // Scheme 0 buttons, 1 steering wheel, 2 tilt; other values change nothing.
    static void control_change(engine::World& world, int temp);
    void control_btn();
    void back_control_btn_pressed();
    void resume_me();
    void ads_vatach_revive();
    void off_all_panels();
    void set_value();
    void Calculate_score();
    void reset_cars();
    void reward_watach_btn_pressed();
    void onrewad_add_loaded() { }

    static void reflect(engine::ClassBuilder<snowingamegui>& c);

private:
    void on_enable() override;
    void on_start() override;
    void on_focus(bool focused) override;

    void change_control(int temp) { control_change(world(), temp); }
    void click();
    int played_level() const;
    int reward_of_played() const;

    engine::Ref<engine::Object> m_player;
    engine::Ref<interactiveSound> m_intrcsound;
    bool m_once = true;
    int m_level_no = 0; // "snowunlock_level" as the bookkeeping last read it
    int m_mode = 0;
    bool m_oncefailed = false;
    engine::Ref<engine::Object> m_failed_vehicle; // brought back by a revive
};

} // namespace game

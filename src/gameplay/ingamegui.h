// src/gameplay/ingamegui.h
#pragma once

#include "platform/core/behaviour.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace game {

class interactiveSound;

// The panel controller of the academy levels (modes 1, 3 and 4): the
// in-level, pause, fail, success, revive-offer and loading panels, the
// control scheme, the win and the fail, the level reward, the unlocks, the
// advert points and the level's analytics. Unlocked counts never go down.
class ingamegui final : public engine::Behaviour {
public:
    // The live controller, set each time one becomes active.
    static inline engine::Ref<ingamegui> instance;

    // Shown when the controller first runs; the missions hide and show entry 0.
    engine::List<engine::Ref<engine::Object>> disable_obj;
    engine::Ref<engine::Object> ingame_panel;
    engine::Ref<engine::Object> pause_panel;
    engine::Ref<engine::Object> fail_panel;
    engine::Ref<engine::Object> level_success;
    engine::Ref<engine::Object> loading_panel; // carries a Loading
    engine::List<engine::Ref<engine::Object>> control_active; // indicator by scheme 0, 1, 2
    engine::List<int> LevelReward; // coins by level number
    engine::Ref<engine::ui::Text> coins_txt;
    // Seconds by level number: what a revive puts back on a countdown that ran out.
    engine::List<float> level_time;
    // Fuel and fill gauges, filled by a revive; optional.
    engine::Ref<engine::ui::Image> petrol_bar;
    engine::Ref<engine::ui::Image> fill_bar;
    engine::Ref<engine::Object> resume_panel; // the revive offer
    engine::Ref<engine::Object> sign_image;
    int sceneNo = 0;
    engine::Ref<engine::Object> rwrddd; // the in-level reward button

    void Win_game();
    void fail_game();
    // Scheme 0 buttons, 1 steering wheel, 2 tilt; other values change nothing.
    static void control_change(engine::World& world, int temp);
    void ads_vatach_revive();
    void resume_me();
    void onrewad_add_loaded();
    void reward_watach_btn_pressed();

    void control_btn_pressed(int no);
    void control_btn();
    void back_control_btn_pressed();
    void reset_cars();
    void Myads();
    void paused_btn_pressed();
    void resume_btn_pressed();
    void home_btn_pressed();
    void home1_btn_pressed();
    void PauseHomePressed();
    void next_btn_pressed();
    void next_park_level();
    void next_park2_level();
    void restart_btn_pressed();
    void Parkrestart_btn_pressed();
    void Fail_Parkrestart_pressed();

    void disableallpannel();
    void off_all_panels();
    void set_value();
    void Calculate_score();

    static void reflect(engine::ClassBuilder<ingamegui>& c);

private:
    void on_enable() override;
    void on_start() override;
    void on_focus(bool focused) override;

    void change_control(int temp) { control_change(world(), temp); }
    void click();
    int played_level() const;
    int reward_of_played() const;
    // Silences the vehicle's music and takes the vehicle off; false when no
    // active vehicle was found (the outcome was shown already).
    bool take_vehicle_off();
    // The first steps of every "next": panels, the loading panel, the bookkeeping.
    void begin_next(bool note_level);
    void finish_next();
    void restart_in(int scene_index);
    void load_main_menu();

    engine::Ref<engine::Object> m_player;
    engine::Ref<interactiveSound> m_intrcsound;
    bool m_once = true;
    float m_wait_time = 5.0f;
    float m_temp_time = 0.0f;
    bool m_is_stop = false;
    int m_level_no = 0; // the last unlocked count the bookkeeping read
    int m_currentlevel = 0;
    int m_level = 0;
    int m_mode = 0;
    bool m_oncefailed = false;
    engine::Ref<engine::Object> m_failed_vehicle; // brought back by a revive
};

} // namespace game

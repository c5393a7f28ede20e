// src/gameplay/RaceModeUI.h
#pragma once

#include "platform/audio/audio_components.h"
#include "platform/core/behaviour.h"
#include "platform/ui/text.h"

namespace game {

class interactiveSound;

// The panel controller of the race scene (mode 2): the in-race, pause, fail,
// success, revive-offer and loading panels, the control scheme, the outcome
// handed over by the finish line, the race reward, the next race and the
// race's analytics. The reward is paid and the next race unlocked only by
// "next"; every exit leaves the race scene.
class RaceModeUI final : public engine::Behaviour {
public:
    // The live controller, set each time one becomes active.
    static inline engine::Ref<RaceModeUI> instance;

    engine::Ref<engine::audio::AudioSource> NOSAudio; // for a nitro control
    engine::Ref<engine::Object> speedParticle; // for a nitro control
    engine::List<engine::Ref<engine::Object>> disable_obj; // hidden when it first runs
    engine::Ref<engine::Object> player; // the vehicle Calculate_score remembers
    engine::Ref<engine::Object> ingame_panel;
    engine::Ref<engine::Object> pause_panel;
    engine::Ref<engine::Object> fail_panel;
    engine::Ref<engine::Object> level_success;
    engine::Ref<engine::Object> loading_panel; // carries a Loading
    engine::List<engine::Ref<engine::Object>> control_active; // highlight by scheme 0, 1, 2
    engine::List<int> LevelReward; // coins by race level 1..15
    engine::Ref<engine::ui::Text> coins_txt;
    engine::Ref<engine::Object> resume_panel; // the revive offer
    int level_no = 0; // the race being played, read when it becomes active
    int mode = 0;

    void fail_game();
    void Win_game();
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
    // The revive offer's advert: watched to the end, ads_vatach_revive.
    void reward_watach_btn_pressed();
    void LightOn();
    void LightOff();
    void off_all_panels();
    void set_value();
    void Calculate_score();
    void reset_cars();
    void onrewad_add_loaded();

    // The engine-sound values of the pause (all 0) and of the resume.
    static void silence_engine(engine::Object& vehicle);
    static void restore_engine(engine::Object& vehicle);

    static void reflect(engine::ClassBuilder<RaceModeUI>& c);

private:
    void on_enable() override;
    void on_start() override;

    void change_control(int temp) { control_change(world(), temp); }
    void click();
    int reward_of(int race) const;
    void set_lights(bool on);

    engine::Ref<interactiveSound> m_intrcsound;
    bool m_once = true;
};

} // namespace game

// src/menus/mainManu.h
#pragma once

#include <string>

#include "platform/core/behaviour.h"
#include "platform/core/math.h"
#include "platform/render/components.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace game {

// The main menu: the first-run set-up of the store each time it becomes
// active, the start sequence, and the panel graph (main, settings, controls,
// garage, mode, level and exit panels) with its delays, adverts and clicks.
// Play copies the chosen mode's own level into the shared state and opens
// the loading screen of the mode's gameplay scene.
class mainManu final : public engine::Behaviour {
public:
    static inline engine::Ref<mainManu> instance; // set when the menu first runs

    int currentlevel = 0;
    int level_no = 0; // only logged
    int temp = 0;
    engine::Ref<engine::Object> lMode; // opens the race path
    engine::Ref<engine::Object> UserNamePanel;
    engine::Ref<engine::render::Camera> mainCamera;
    engine::Ref<engine::Object> mainMenu_envirn;
    engine::Ref<engine::Object> players; // the garage's vehicle display
    engine::Ref<engine::Object> main_panel;
    engine::Ref<engine::Object> mode_Panel;
    engine::Ref<engine::Object> setting_panel; // may carry an Animator with "back"
    engine::Ref<engine::Object> weapon_panel; // the garage panel
    engine::Ref<engine::Object> level_panel;
    engine::Ref<engine::Object> snowlevel_panel; // mode 3
    engine::Ref<engine::Object> ParkingLevels; // mode 1
    engine::Ref<engine::Object> ParkingLevels2; // mode 4
    engine::Ref<engine::Object> loading_panel; // carries a Loading
    engine::Ref<engine::Object> exit_panel;
    engine::Ref<engine::Object> garage;
    engine::Ref<engine::Object> playBtn; // level_panel's and mode 4's
    engine::Ref<engine::Object> snowplayBtn; // mode 3
    engine::Ref<engine::Object> ParkPlayBtn; // mode 1
    engine::Ref<engine::ui::Text> TotalCurrencytext;
    int totalCurrency = 0;
    engine::Vec3 cameraStartPos { 0.0f };
    engine::Quat cameraStartRotation {};
    engine::List<engine::Ref<engine::Object>> sound_things;
    engine::List<engine::Ref<engine::Object>> music_thing;
    engine::Ref<engine::Object> Garage;
    engine::Ref<engine::ui::Image> soundfillbar;
    engine::Ref<engine::ui::Image> musicfillbar;
    engine::Ref<engine::Object> newLoading; // the cover between garage and mode panel
    // The addresses the link buttons open (content).
    std::string moreGamesUrl;
    std::string rateUsUrl;
    std::string privacyUrl;

    // Creates missing keys with their first-run values and loads the
    // volumes into the shared state; existing values are left alone.
    void setPlayerprefs();

    void play_btn_pressed();
    void setting_btn_pressed();
    void settingOpen();
    void exit_btn_pressed();
    void yes_btn_pressed();
    void no_btn_pressed();

    // Up when n is 1, down otherwise; the stored volume stays within 0..1.
    void sound_btn_pressed(int n);
    void music_btn_pressed(int n);
    void back_setting_pressed();
    void settingbackstyle();
    void control_btn();
    void start_anim();
    void back_control_btn_pressed();
    void back_animation();

    void back_weapon_selection();
    void weapon_play_btn_pressed();
    // Modes 1 to 4; any other number is logged and changes nothing.
    void Mode_Btn_Pressed(int no);
    void mode_back_btn_pressed();
    void waitloadingmodeback();
    void Mode_Back_btn_Pressed();
    void waitforloadingmodeback();

    void openParkingLevelSelection();
    void openRacingScene();
    void openSnowLevelSelection();
    void openParkingLevel2Selection();
    void openLevelSelection();

    void parkinglevel_btn_pressed(int no);
    void Hardlevel_btn_pressed(int no);
    void MediumDrivinglevel_btn_pressed(int no);
    void level_btn_pressed(int no);
    void PlayBtn_Pressed();
    void back_level_selection();

    // The next mode-1 level; the unlocked count only rises.
    void lvllck();

    // Links through the operating system; the last three also click.
    void OpenURL(std::string url);
    void MoreGames();
    void RateUs();
    void Privacy();

    static void reflect(engine::ClassBuilder<mainManu>& c);

private:
    void on_enable() override;
    void on_start() override;
    // The banner belongs to the menu: it goes when the menu's scene does.
    void on_destroy() override;

    void volume_step(engine::ui::Image& bar, const char* key, const char* save_key, float& shared, int n);
    void choose_level(const char* key, const engine::List<engine::Ref<engine::Object>>* glow,
        const engine::Ref<engine::Object>& play, int no);
    void back_to_garage(const char* callback);
    bool has_setting_animator() const;
    void open_link(std::string_view url);
};

} // namespace game

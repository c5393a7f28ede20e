/*
 * Runs the main menu as a set of panels that button operations show and hide, some of them through
 * delayed steps started by name. Choices travel through the stored preferences: a mode button
 * writes "mode", a level button writes that grid's level key, and PlayBtn_Pressed reads them back
 * to fill the shared state and the loading screen. setPlayerprefs creates the keys that the later
 * steps read, so it has to run before the volume bars are filled in on_start. Adverts, analytics
 * events and several panels are optional and are checked before use.
 */
#include "menus/mainManu.h"

#include <algorithm>

#include "flow/Loading.h"
#include "gameplay/level_panels.h"
#include "menus/ModesSelection.h"
#include "menus/level_selection.h"
#include "menus/menu_common.h"
#include "menus/parkinglevelselection.h"
#include "menus/snowlevel_selection.h"
#include "menus/snowlevel_selection2.h"
#include "menus/weaponSelection.h"
#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/services/services.h"
#include "presentation/interactiveSound.h"
#include "services/events_manager.h"
#include "services/links.h"
#include "state/GameManager1.h"
#include "state/GameManger.h"
#include "state/prefs.h"

namespace game {
namespace {
// Five steps take a bar from empty to full.
constexpr float kVolumeStep = 0.2f;
constexpr float kPanelDelay = 0.5f; // mode button to its panel
constexpr float kCoverTime = 6.9f; // the cover between garage and mode panel
// The settings panel stays up this long after a back or controls press, until a delayed step hides
// it.
constexpr float kBackAnimation = 1.4f;

auto logger()
{
    return engine::log::get("menus");
}

// Tests for the key and not for its value, so a stored 0, such as spent coins, is not refilled.
void create_int(engine::World& world, const char* key, int value)
{
    if (!prefs::has_key(world, key))
        prefs::set_int(world, key, value);
}

float clamp01(float v)
{
    return std::clamp(v, 0.0f, 1.0f);
}
} // namespace

// The names passed to invoke in this class are also operation names here, so a rename has to
// change both. Some names differ only in case and are still separate entries: garage and Garage,
// mode_back_btn_pressed and Mode_Back_btn_Pressed.
void mainManu::reflect(engine::ClassBuilder<mainManu>& c)
{
    c.field("currentlevel", &mainManu::currentlevel)
        .field("level_no", &mainManu::level_no)
        .field("temp", &mainManu::temp)
        .field("lMode", &mainManu::lMode)
        .field("UserNamePanel", &mainManu::UserNamePanel)
        .field("mainCamera", &mainManu::mainCamera)
        .field("mainMenu_envirn", &mainManu::mainMenu_envirn)
        .field("players", &mainManu::players)
        .field("main_panel", &mainManu::main_panel)
        .field("mode_Panel", &mainManu::mode_Panel)
        .field("setting_panel", &mainManu::setting_panel)
        .field("weapon_panel", &mainManu::weapon_panel)
        .field("level_panel", &mainManu::level_panel)
        .field("snowlevel_panel", &mainManu::snowlevel_panel)
        .field("ParkingLevels", &mainManu::ParkingLevels)
        .field("ParkingLevels2", &mainManu::ParkingLevels2)
        .field("loading_panel", &mainManu::loading_panel)
        .field("exit_panel", &mainManu::exit_panel)
        .field("garage", &mainManu::garage)
        .field("playBtn", &mainManu::playBtn)
        .field("snowplayBtn", &mainManu::snowplayBtn)
        .field("ParkPlayBtn", &mainManu::ParkPlayBtn)
        .field("TotalCurrencytext", &mainManu::TotalCurrencytext)
        .field("totalCurrency", &mainManu::totalCurrency)
        .field("cameraStartPos", &mainManu::cameraStartPos)
        .field("cameraStartRotation", &mainManu::cameraStartRotation)
        .field("sound_things", &mainManu::sound_things)
        .field("music_thing", &mainManu::music_thing)
        .field("Garage", &mainManu::Garage)
        .field("soundfillbar", &mainManu::soundfillbar)
        .field("musicfillbar", &mainManu::musicfillbar)
        .field("newLoading", &mainManu::newLoading)
        .field("moreGamesUrl", &mainManu::moreGamesUrl)
        .field("rateUsUrl", &mainManu::rateUsUrl)
        .field("privacyUrl", &mainManu::privacyUrl)
        .operation("setPlayerprefs", &mainManu::setPlayerprefs)
        .operation("play_btn_pressed", &mainManu::play_btn_pressed)
        .operation("setting_btn_pressed", &mainManu::setting_btn_pressed)
        .operation("settingOpen", &mainManu::settingOpen)
        .operation("exit_btn_pressed", &mainManu::exit_btn_pressed)
        .operation("yes_btn_pressed", &mainManu::yes_btn_pressed)
        .operation("no_btn_pressed", &mainManu::no_btn_pressed)
        .operation("sound_btn_pressed", &mainManu::sound_btn_pressed)
        .operation("music_btn_pressed", &mainManu::music_btn_pressed)
        .operation("back_setting_pressed", &mainManu::back_setting_pressed)
        .operation("settingbackstyle", &mainManu::settingbackstyle)
        .operation("control_btn", &mainManu::control_btn)
        .operation("start_anim", &mainManu::start_anim)
        .operation("back_control_btn_pressed", &mainManu::back_control_btn_pressed)
        .operation("back_animation", &mainManu::back_animation)
        .operation("back_weapon_selection", &mainManu::back_weapon_selection)
        .operation("weapon_play_btn_pressed", &mainManu::weapon_play_btn_pressed)
        .operation("Mode_Btn_Pressed", &mainManu::Mode_Btn_Pressed)
        .operation("mode_back_btn_pressed", &mainManu::mode_back_btn_pressed)
        .operation("waitloadingmodeback", &mainManu::waitloadingmodeback)
        .operation("Mode_Back_btn_Pressed", &mainManu::Mode_Back_btn_Pressed)
        .operation("waitforloadingmodeback", &mainManu::waitforloadingmodeback)
        .operation("openParkingLevelSelection", &mainManu::openParkingLevelSelection)
        .operation("openRacingScene", &mainManu::openRacingScene)
        .operation("openSnowLevelSelection", &mainManu::openSnowLevelSelection)
        .operation("openParkingLevel2Selection", &mainManu::openParkingLevel2Selection)
        .operation("openLevelSelection", &mainManu::openLevelSelection)
        .operation("parkinglevel_btn_pressed", &mainManu::parkinglevel_btn_pressed)
        .operation("Hardlevel_btn_pressed", &mainManu::Hardlevel_btn_pressed)
        .operation("MediumDrivinglevel_btn_pressed", &mainManu::MediumDrivinglevel_btn_pressed)
        .operation("level_btn_pressed", &mainManu::level_btn_pressed)
        .operation("PlayBtn_Pressed", &mainManu::PlayBtn_Pressed)
        .operation("back_level_selection", &mainManu::back_level_selection)
        .operation("lvllck", &mainManu::lvllck)
        .operation("OpenURL", &mainManu::OpenURL)
        .operation("MoreGames", &mainManu::MoreGames)
        .operation("RateUs", &mainManu::RateUs)
        .operation("Privacy", &mainManu::Privacy)
        .static_field("instance", &mainManu::instance);
}

void mainManu::setPlayerprefs()
{
    create_int(world(), "coins", 300);
    create_int(world(), "mode", 1);
    create_int(world(), "race_level", 1);
    create_int(world(), "controls", 1);
    create_int(world(), "airstrike", 20);
    // The shared gun_no is set only when the key is created; a stored choice is not loaded into it
    // here.
    if (!prefs::has_key(world(), "gun_no")) {
        prefs::set_int(world(), "gun_no", 1);
        GameManger::gun_no = 1;
    }
    // Each of these keys holds an unlocked count, and starting at 1 opens the first level. If even
    // one of them is missing, the shared level number goes back to 1 as well.
    for (const char* key : { "unlock_level", "snowunlock_level", "Parking_level", "Parking_level_mode2" }) {
        if (!prefs::has_key(world(), key)) {
            prefs::set_int(world(), key, 1);
            GameManager1::level_no = 1;
        }
    }
    // A stored volume goes into the shared state as it is, and a missing one becomes full volume
    // in both places. The shared value is therefore set on either path before the menu makes a
    // sound.
    if (prefs::has_key(world(), "Sound")) {
        GameManager1::sound_value = prefs::get_float(world(), "Sound");
    } else {
        GameManager1::sound_value = 1.0f;
        prefs::set_float(world(), "Sound", 1.0f);
        GameManager1::is_sound_playing = true;
    }
    if (prefs::has_key(world(), "Music")) {
        GameManager1::music_value = prefs::get_float(world(), "Music");
    } else {
        GameManager1::music_value = 1.0f;
        prefs::set_float(world(), "Music", 1.0f);
    }
}

void mainManu::on_enable()
{
    setPlayerprefs();
    // The name panel comes up at each activation for as long as the stored value reads 0.
    menu::show(UserNamePanel, prefs::get_int(world(), "openusername_Panel") == 0);
}

void mainManu::on_start()
{
    menu::show(main_panel, true);
    instance = this;
    // Records the camera's opening pose; without a camera both fields keep their earlier values.
    if (engine::render::Camera* cam = mainCamera.get()) {
        cameraStartPos = cam->object().transform().position();
        cameraStartRotation = cam->object().transform().rotation();
    }
    // The play buttons stay hidden until choose_level shows the one that belongs to the chosen
    // level.
    for (const auto* b : { &playBtn, &ParkPlayBtn, &snowplayBtn })
        menu::show(*b, false);
    // Resets the time scale, whatever value was set before the menu started.
    world().set_time_scale(1.0f);
    // A one-time request to open at the level panel. The main panel was shown above, so it is
    // hidden again here, and the flag is cleared so that the next start opens the main panel.
    if (GameManager1::is_weapon_selection) {
        menu::show(mainMenu_envirn, false);
        menu::show(players, false);
        GameManager1::is_weapon_selection = false;
        menu::show(level_panel, true);
        menu::show(main_panel, false);
    }
    menu::show(garage, false);
    // The bars show the stored volumes; nothing is written (a step here
    // would move a player's volume at every visit to the menu).
    if (engine::ui::Image* bar = soundfillbar.get())
        bar->set_fill_amount(clamp01(prefs::get_float(world(), "Sound")));
    if (engine::ui::Image* bar = musicfillbar.get())
        bar->set_fill_amount(clamp01(prefs::get_float(world(), "Music")));
    if (auto* ads = engine::services::adverts(world()))
        ads->show_banner();
    // An absent service is passed over silently; only a service that is present but has not
    // fetched gives the warning.
    if (auto* rc = engine::services::remote_config(world()); rc && !rc->fetched())
        logger()->warn("remote configuration not fetched; its switches read false");
}

void mainManu::on_destroy()
{
    if (auto* ads = engine::services::adverts(world()))
        ads->hide_banner();
}

// Opens the garage panel and starts no level; gameplay begins in PlayBtn_Pressed. The objects
// garage and Garage switch in opposite directions here.
void mainManu::play_btn_pressed()
{
    menu::show(players, true);
    menu::show(Garage, false);
    menu::show(main_panel, false);
    menu::show(weapon_panel, true);
    menu::show(garage, true);
    menu::click(world());
    menu::interstitial(world());
    if (events_manager::instance)
        events_manager::instance->play_btn_event();
}

void mainManu::setting_btn_pressed()
{
    // The click sounds at once and the panel follows after the short delay. settingOpen leaves the
    // main panel showing behind it.
    invoke("settingOpen", 0.2f);
    menu::click(world());
}

void mainManu::settingOpen()
{
    menu::show(main_panel, true);
    menu::show(setting_panel, true);
}

void mainManu::exit_btn_pressed()
{
    menu::show(main_panel, false);
    menu::show(exit_panel, true);
    menu::gated_interstitial(world(), "exit_inter_ad_active_velodrinQX");
}

void mainManu::yes_btn_pressed()
{
    logger()->info("App is quiting....");
    // Without an operating-system service the press is only logged and the menu stays open.
    if (auto* os = engine::services::operating_system(world()))
        os->request_quit();
}

void mainManu::no_btn_pressed()
{
    menu::show(exit_panel, false);
    menu::show(main_panel, true);
}

// Steps from what the bar shows and not from the stored value, then writes the result to both
// keys, the bar and the shared volume so that the four agree. Going up, 0.9 + 0.2 is cut to 1.0.
void mainManu::volume_step(
    engine::ui::Image& bar, const char* key, const char* save_key, float& shared, int n)
{
    const float f = bar.fill_amount();
    float v = 0.0f;
    if (n == 1) {
        v = std::min(f + kVolumeStep, 1.0f); // a volume above 1 is out of range
    } else {
        v = f - kVolumeStep;
        // A small remainder drops to silence: 0.3 steps to about 0.1 and becomes 0, and an empty
        // bar stays at 0 instead of going negative. The comparison is made in double, where the
        // float 0.2 lies slightly above 0.2, so a step from 0.4 still stops at 0.2.
        if (static_cast<double>(v) <= 0.2)
            v = 0.0f;
    }
    prefs::set_float(world(), key, v);
    prefs::set_float(world(), save_key, v);
    bar.set_fill_amount(v);
    // The menu click reads the shared volume: it follows the bar at once.
    shared = v;
    if (interactiveSound::instance)
        interactiveSound::instance->Click();
}

void mainManu::sound_btn_pressed(int n)
{
    (void)prefs::get_float(world(), "savesoundslider");
    // volume_step takes the image by reference, so soundfillbar must be set before this button is
    // used. The shared volume is also passed by reference and changes with the bar.
    volume_step(*soundfillbar, "Sound", "savesoundslider", GameManager1::sound_value, n);
}

void mainManu::music_btn_pressed(int n)
{
    (void)prefs::get_float(world(), "savemusicslider");
    volume_step(*musicfillbar, "Music", "savemusicslider", GameManager1::music_value, n);
}

// Covers both an unset panel and a panel without an Animator. Callers use the panel and its
// Animator directly once this returns true.
bool mainManu::has_setting_animator() const
{
    return setting_panel && setting_panel->get_component<engine::anim::Animator>() != nullptr;
}

void mainManu::back_setting_pressed()
{
    // With an Animator the panel plays its way out and settingbackstyle swaps the panels when the
    // delay ends. Without one the swap happens at once, and the advert request in settingbackstyle
    // is not made.
    if (has_setting_animator()) {
        setting_panel->get_component<engine::anim::Animator>()->set_bool("back", true);
        invoke("settingbackstyle", kBackAnimation);
    } else {
        menu::show(setting_panel, false);
        menu::show(main_panel, true);
    }
    menu::click(world());
}

void mainManu::settingbackstyle()
{
    menu::show(setting_panel, false);
    menu::show(main_panel, true);
    menu::gated_interstitial(world(), "Setting_backbutton_inter_ad_active_velodrinQX");
}

// Uses the same "back" animation as back_setting_pressed, but its delayed step, start_anim, hides
// the settings panel without bringing the main panel back.
void mainManu::control_btn()
{
    menu::show(main_panel, false);
    if (has_setting_animator())
        setting_panel->get_component<engine::anim::Animator>()->set_bool("back", true);
    menu::click(world());
    invoke("start_anim", kBackAnimation);
}

void mainManu::start_anim()
{
    menu::show(setting_panel, false);
}

void mainManu::back_control_btn_pressed()
{
    // Sets no Animator flag; the panels simply change once the delay has passed.
    invoke("back_animation", kBackAnimation);
    menu::click(world());
}

void mainManu::back_animation()
{
    menu::show(setting_panel, false);
    menu::show(main_panel, true);
}

// Leaves the garage for the main panel, turning back the switches play_btn_pressed made to
// players, Garage and the two panels. The advert request comes last, when the main panel is
// already in place.
void mainManu::back_weapon_selection()
{
    menu::show(players, false);
    menu::show(Garage, true);
    menu::show(mainMenu_envirn, true);
    menu::show(weapon_panel, false);
    menu::show(main_panel, true);
    menu::click(world());
    menu::gated_interstitial(world(), "garageselection_backbutton_inter_ad_active_velodrinQX");
}

// The step to the mode panel is immediate; the way back goes through the cover in back_to_garage.
void mainManu::weapon_play_btn_pressed()
{
    menu::show(players, false);
    menu::show(mode_Panel, true);
    menu::show(weapon_panel, false);
    menu::click(world());
    menu::show(Garage, false);
}

void mainManu::Mode_Btn_Pressed(int no)
{
    menu::click(world());
    // This range check also protects the index into openers further down, which has exactly four
    // entries.
    if (no < 1 || no > 4) {
        // Stored, a mode without a scene would make play do nothing.
        logger()->error(
            "mainManu.Mode_Btn_Pressed: no mode {}; \"mode\" stays {}", no, prefs::get_int(world(), "mode"));
    } else {
        // The mode is stored before the mode buttons refresh and before the opener is picked,
        // since the opener is chosen from the stored value.
        prefs::set_int(world(), "mode", no);
        static constexpr const char* openers[] = { "openParkingLevelSelection", "openRacingScene",
            "openSnowLevelSelection", "openParkingLevel2Selection" };
        if (ModesSelection::instance)
            ModesSelection::instance->modeBtnImages();
        // Modes count from 1 and the array from 0: mode 3 takes entry 2, openSnowLevelSelection.
        invoke(openers[prefs::get_int(world(), "mode") - 1], kPanelDelay);
    }
    // The event and the advert request follow for a refused number too, because they sit outside
    // the range check.
    if (events_manager::instance)
        events_manager::instance->ModeNum(no);
    menu::interstitial(world());
}

// Puts the cover up before the mode panel goes, so the change happens behind it. The callback must
// hide newLoading again, as both existing ones do.
void mainManu::back_to_garage(const char* callback)
{
    menu::show(newLoading, true);
    menu::show(mode_Panel, false);
    menu::click(world());
    invoke(callback, kCoverTime);
}

void mainManu::mode_back_btn_pressed()
{
    back_to_garage("waitloadingmodeback");
}

void mainManu::Mode_Back_btn_Pressed()
{
    back_to_garage("waitforloadingmodeback");
}

void mainManu::waitloadingmodeback()
{
    menu::show(newLoading, false);
    menu::show(players, true);
    menu::show(weapon_panel, true);
    menu::show(Garage, true);
}

// Does the same as waitloadingmodeback, with an added active_gun call before the garage objects
// are shown.
void mainManu::waitforloadingmodeback()
{
    menu::show(newLoading, false);
    if (weaponSelection::instance)
        weaponSelection::instance->active_gun();
    menu::show(Garage, true);
    menu::show(weapon_panel, true);
    menu::show(players, true);
}

void mainManu::openParkingLevelSelection()
{
    menu::show(mode_Panel, false);
    menu::show(ParkingLevels, true);
}

// The mode panel is left showing under lMode, unlike with the other openers, which replace it with
// a level grid.
void mainManu::openRacingScene()
{
    menu::show(lMode, true);
}

void mainManu::openSnowLevelSelection()
{
    menu::show(mode_Panel, false);
    menu::show(snowlevel_panel, true);
}

void mainManu::openParkingLevel2Selection()
{
    menu::show(mode_Panel, false);
    menu::show(ParkingLevels2, true);
}

void mainManu::openLevelSelection()
{
    menu::show(mode_Panel, false);
    menu::show(level_panel, true);
}

// Common end of the level buttons: stores the level, moves the highlight, then reveals the play
// button. glow may be null when the grid has not registered its instance; the level is still
// stored and only the highlight is skipped.
void mainManu::choose_level(const char* key, const engine::List<engine::Ref<engine::Object>>* glow,
    const engine::Ref<engine::Object>& play, int no)
{
    prefs::set_int(world(), key, no);
    if (glow) {
        const int chosen = prefs::get_int(world(), key);
        // List positions are level numbers, so no offset is needed: level 3 lights entry 3 and
        // turns the others off. A number past the end of the list turns them all off.
        for (std::size_t i = 0; i < glow->size(); ++i)
            menu::show((*glow)[i], static_cast<int>(i) == chosen);
    }
    menu::show(play, true);
    if (events_manager::instance)
        events_manager::instance->LevelSelectNum(no);
}

void mainManu::parkinglevel_btn_pressed(int no)
{
    // The key "level_no" is shared with level_btn_pressed, so a choice in either grid replaces the
    // choice made in the other.
    const auto* g = parkinglevelselection::instance.get();
    choose_level("level_no", g ? &g->glowImage : nullptr, ParkPlayBtn, no);
}

void mainManu::Hardlevel_btn_pressed(int no)
{
    // The highlight comes from snowlevel_selection2, while snowlevel_selection serves
    // MediumDrivinglevel_btn_pressed. Swapping the two would light the wrong grid.
    const auto* g = snowlevel_selection2::instance.get();
    choose_level("snow_level", g ? &g->glowImage : nullptr, snowplayBtn, no);
}

void mainManu::MediumDrivinglevel_btn_pressed(int no)
{
    // "Parking_level" is also mode 4's current level: the count it held
    // moves to the mode's own unlocked count first, so choosing a lower
    // level relocks nothing.
    level_panels::raise_int(
        world(), level_panels::kParkingUnlockKey, prefs::get_int(world(), "Parking_level"));
    // From here "Parking_level" may be overwritten: if it held 7 and level 3 is chosen, the unlock
    // key has already been offered the 7 before the 3 is stored.
    const auto* g = snowlevel_selection::instance.get();
    choose_level("Parking_level", g ? &g->glowImage : nullptr, playBtn, no);
}

void mainManu::level_btn_pressed(int no)
{
    // Differs from parkinglevel_btn_pressed in the grid it lights and the play button it reveals,
    // not in the key it writes.
    const auto* g = level_selection::instance.get();
    choose_level("level_no", g ? &g->glowImage : nullptr, playBtn, no);
}

// Turns the stored mode into a scene and hands it to the loading screen. A negative scene means
// there is none for the mode: the level panel still closes and the click still sounds, but nothing
// loads and no event is sent.
void mainManu::PlayBtn_Pressed()
{
    menu::show(level_panel, false);
    const int mode = prefs::get_int(world(), "mode");
    const int scene = level_panels::scene_of_mode(mode);
    if (scene >= 0) {
        // Each mode's own current level feeds the level panels' tables.
        GameManager1::level_no = level_panels::current_level(world(), mode);
        logger()->info("play mode {} level {}", mode, GameManager1::level_no);
        // The wait and the scene index are filled in before the panel is shown, so a Loading that
        // starts working on becoming active already finds them. Without a Loading component the
        // panel is shown all the same.
        if (Loading* loading = loading_panel ? loading_panel->get_component<Loading>() : nullptr) {
            loading->waitTime = 3.0f;
            loading->scen_index = scene;
        }
        menu::show(loading_panel, true);
    }
    menu::click(world());
    if (scene >= 0 && events_manager::instance)
        events_manager::instance->nexttoGameplay(level_panels::current_level(world(), mode));
}

void mainManu::back_level_selection()
{
    menu::show(mode_Panel, true);
    if (ModesSelection* m = ModesSelection::instance.get()) {
        // Returns these image positions to their unselected look. The stored "mode" is not
        // touched, so it keeps the last choice until another mode is pressed.
        for (int pos : { 1, 3, 5 }) {
            menu::show_entry(m->selectedImages, pos, false);
            menu::show_entry(m->unselectedImages, pos, true);
        }
    }
    // One back button serves all the grids, so each level panel is hidden without asking which was
    // open. playBtn goes too and returns with the next level choice that uses it.
    for (const auto* o : { &ParkingLevels, &ParkingLevels2, &level_panel, &playBtn, &snowlevel_panel })
        menu::show(*o, false);
    menu::click(world());
    menu::interstitial(world());
}

// Moves on from the stored level: with "level_no" at 4 it becomes 5 and the unlocked count is
// raised to 5, while a count already at 9 stays there. The field currentlevel keeps the old
// number, 4.
void mainManu::lvllck()
{
    currentlevel = prefs::get_int(world(), "level_no");
    level_panels::raise_int(world(), "unlock_level", currentlevel + 1);
    prefs::set_int(world(), "level_no", currentlevel + 1);
    logger()->info("level {} of {}; unlock_level {}", currentlevel + 1, level_no,
        prefs::get_int(world(), "unlock_level"));
}

// The link buttons all pass through here, so a change in how addresses are opened is needed in one
// place only.
void mainManu::open_link(std::string_view url)
{
    links::open(world(), url);
}

void mainManu::OpenURL(std::string url)
{
    open_link(url);
}

void mainManu::MoreGames()
{
    open_link(moreGamesUrl);
    menu::click(world());
}

void mainManu::RateUs()
{
    open_link(rateUsUrl);
    menu::click(world());
}

// The address comes from a reflected field, so it can be changed in content without touching this
// code.
void mainManu::Privacy()
{
    open_link(privacyUrl);
    menu::click(world());
}

} // namespace game

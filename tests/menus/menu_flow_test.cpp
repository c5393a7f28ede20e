// The main menu's panel graph by taps: the way from the main panel through
// the garage, the mode panel and a level grid into each academy scene, the
// volume bars, the settings, exit and race paths.
#include "flow/Loading.h"
#include "menu_support.h"
#include "menus/mainManu.h"

namespace {

using game::GameManager1;
using game::GameManger;

// Walks the menu's panels by taps and checks after each step which panels are shown, what was
// stored and which scene is running. Values that decide what is open, such as unlock counts, the
// vehicle and race progress, go into the store before load_menu(). Many panel changes happen after
// a delay or behind a loading screen, so the waits between a tap and its check are part of the
// path and have to outlast those delays.
class MenuFlow : public menu_test::Menu { };

struct Way {
    const char* name;
    const char* mode_card;
    const char* panel;
    const char* play;
    int level;
    // The store key in which the mode keeps its chosen level; each of the three modes has its own.
    const char* key;
    const char* scene;
    friend void PrintTo(const Way& w, std::ostream* os) { *os << w.name; }
};

class PlayerWay : public MenuFlow, public ::testing::WithParamInterface<Way> { };

TEST_P(PlayerWay, GarageModeLevelPlayLoadsTheModesScene)
{
    const Way& w = GetParam();
    ASSERT_TRUE(store->set_int("race_level", 16)); // the hard mode is open
    // A count of 12 in every grid opens levels 11 and 12 and makes each grid start on its second
    // page, so the level can be tapped without using the page arrows.
    ASSERT_TRUE(store->set_int("unlock_level", 12));
    ASSERT_TRUE(store->set_int("snowunlock_level", 12));
    ASSERT_TRUE(store->set_int("Parking_level", 12));
    // The garage opens on the stored vehicle and shows it as owned, which is what makes its Drive
    // button available.
    ASSERT_TRUE(store->set_int("gun_no", 2));
    load_menu();
    tap("Canvas/main_panel/Play");
    EXPECT_TRUE(shown("Canvas/weapon_panel"));
    EXPECT_TRUE(shown("Showroom/Vehicle2"));
    tap("Canvas/weapon_panel/Guns/Gun2/Owned/Drive");
    EXPECT_TRUE(shown("Canvas/newLoading"));
    EXPECT_FALSE(shown("Showroom"));
    EXPECT_EQ(GameManger::gun_no, 2);
    // Outlasts the loading screen between the garage and the mode panel.
    seconds(7.0);
    EXPECT_FALSE(shown("Canvas/newLoading"));
    ASSERT_TRUE(shown("Canvas/mode_Panel"));
    tap(std::string("Canvas/mode_Panel/Modes/") + w.mode_card + "/Normal");
    seconds(0.6);
    ASSERT_TRUE(shown(w.panel));
    EXPECT_FALSE(shown("Canvas/mode_Panel"));
    EXPECT_FALSE(shown(w.play)) << "no play button before a level is chosen";
    const std::string page = w.level > 10 ? "Page2" : "Page1";
    tap(std::string(w.panel) + "/Pages/" + page + "/Level" + std::to_string(w.level) + "/Unlocked");
    // The medium row starts with 12 under this same key and picks 11, so there the check proves
    // that the tap wrote the value.
    EXPECT_EQ(stored(w.key), w.level);
    EXPECT_TRUE(
        shown(std::string(w.panel) + "/Pages/" + page + "/Level" + std::to_string(w.level) + "/Glow"));
    tap(w.play);
    EXPECT_TRUE(shown("Canvas/loading_panel"));
    // This one shared number serves all three modes and must be filled from the key of the mode
    // being played. The hard row stores 11 in snow_level and expects 11 here.
    EXPECT_EQ(GameManager1::level_no, w.level) << "the mode's own current level";
    seconds(6.6);
    EXPECT_EQ(scene(), w.scene);
}

INSTANTIATE_TEST_SUITE_P(Modes, PlayerWay,
    ::testing::Values(Way { "easy", "Easy", "Canvas/ParkingLevels", "Canvas/ParkingLevels/ParkPlayBtn", 12,
                          "level_no", "DrivingAcademy" },
        Way { "hard", "Hard", "Canvas/snowlevel_panel", "Canvas/snowlevel_panel/snowplayBtn", 11,
            "snow_level", "HardDrivingAcademy" },
        Way { "medium", "Medium", "Canvas/ParkingLevels2", "Canvas/ParkingLevels2/playBtn", 11,
            "Parking_level", "MadiumDrivingAcademy" }),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(MenuFlow, StartShowsTheStoredVolumesAndWritesNothing)
{
    struct Row {
        float stored, bar;
    };
    // The last two rows lie outside the bar's range: 1.2 is drawn as a full bar and -3.0 as an
    // empty one, while the stored numbers stay as they were.
    for (const Row r : { Row { 0.4f, 0.4f }, Row { 0.0f, 0.0f }, Row { 1.2f, 1.0f }, Row { -3.0f, 0.0f } }) {
        ASSERT_TRUE(store->set_float("Sound", r.stored));
        ASSERT_TRUE(store->set_float("Music", r.stored));
        load_menu();
        EXPECT_FLOAT_EQ(
            component<engine::ui::Image>("Canvas/setting_panel/Card/Sound/Bar/Fill").fill_amount(), r.bar);
        EXPECT_FLOAT_EQ(
            component<engine::ui::Image>("Canvas/setting_panel/Card/Music/Bar/Fill").fill_amount(), r.bar);
        EXPECT_FLOAT_EQ(store->get_float("Sound"), r.stored) << "a visit to the menu keeps the volume";
        // This key appears only once the player moves the sound volume; showing the bars must not
        // create it.
        EXPECT_FALSE(store->has_key("savesoundslider"));
    }
}

TEST_F(MenuFlow, VolumeStepsStayWithinRangeAndTheClickFollows)
{
    load_menu();
    tap("Canvas/main_panel/Links/Settings");
    seconds(0.25);
    ASSERT_TRUE(shown("Canvas/setting_panel"));
    const std::string down = "Canvas/setting_panel/Card/Sound/Down";
    // Five steps of 0.2 take the full volume down to 0, and the sixth must stay there. Repeated
    // float steps are not exact, hence the small tolerance.
    for (float want : { 0.8f, 0.6f, 0.4f, 0.2f, 0.0f, 0.0f }) {
        tap(down);
        EXPECT_NEAR(store->get_float("Sound"), want, 1e-5f);
        EXPECT_NEAR(store->get_float("savesoundslider"), want, 1e-5f);
    }
    one_shots();
    tap("Canvas/setting_panel/Card/Sound/Up");
    EXPECT_NEAR(store->get_float("Sound"), 0.2f, 1e-5f);
    // Called directly to get a menu click after the volume has left 0.
    ASSERT_TRUE(call(component<game::mainManu>("Canvas"), "setting_btn_pressed"));
    EXPECT_THAT(one_shots(), ::testing::Contains(std::string("click")))
        << "raised from 0, the menu click sounds again";
    for (int i = 0; i < 6; ++i)
        tap("Canvas/setting_panel/Card/Music/Up");
    EXPECT_FLOAT_EQ(store->get_float("Music"), 1.0f) << "an up step on a full bar stores no volume above 1";
}

TEST_F(MenuFlow, SettingsControlsAndBack)
{
    load_menu();
    tap("Canvas/main_panel/Links/Settings");
    // Directly after the tap the panel is still closed; it opens within the next quarter second.
    EXPECT_FALSE(shown("Canvas/setting_panel"));
    seconds(0.25);
    EXPECT_TRUE(shown("Canvas/setting_panel"));
    EXPECT_TRUE(shown("Canvas/main_panel")) << "the settings lie over the main panel";
    tap("Canvas/setting_panel/Card/Controls");
    EXPECT_TRUE(shown("Canvas/controls_panel"));
    EXPECT_FALSE(shown("Canvas/main_panel"));
    tap("Canvas/controls_panel/Card/Back");
    seconds(1.5);
    EXPECT_TRUE(shown("Canvas/main_panel"));
    EXPECT_FALSE(shown("Canvas/controls_panel"));
    // Going back from the controls must close the settings as well, or they would lie over the
    // main panel again.
    EXPECT_FALSE(shown("Canvas/setting_panel"));
    tap("Canvas/main_panel/Links/Settings");
    seconds(0.25);
    tap("Canvas/setting_panel/Card/Close");
    EXPECT_FALSE(shown("Canvas/setting_panel"));
    EXPECT_TRUE(shown("Canvas/main_panel"));
}

TEST_F(MenuFlow, ExitAsksFirstThenQuits)
{
    load_menu();
    tap("Canvas/main_panel/Links/Exit");
    EXPECT_TRUE(shown("Canvas/exit_panel"));
    EXPECT_FALSE(shown("Canvas/main_panel"));
    tap("Canvas/exit_panel/Card/No");
    EXPECT_TRUE(shown("Canvas/main_panel"));
    // The service only records the request, so the test can check it after No and again after Yes.
    EXPECT_FALSE(services->operating_system()->quit_requested());
    tap("Canvas/main_panel/Links/Exit");
    tap("Canvas/exit_panel/Card/Yes");
    EXPECT_TRUE(services->operating_system()->quit_requested());
}

TEST_F(MenuFlow, ModeChoiceOnlyTakesModesOneToFour)
{
    load_menu();
    auto& menu = component<game::mainManu>("Canvas");
    menu.mode_Panel->set_active(true);
    // Stored beforehand so that a refusal can be seen: mode 0 must leave the 3 in place and the
    // panel open, whereas mode 2 replaces it.
    ASSERT_TRUE(store->set_int("mode", 3));
    ASSERT_TRUE(call(menu, "Mode_Btn_Pressed", engine::Arg { 0 }));
    seconds(0.6);
    EXPECT_EQ(stored("mode"), 3) << "a mode without a scene is not stored";
    EXPECT_TRUE(shown("Canvas/mode_Panel"));
    ASSERT_TRUE(call(menu, "Mode_Btn_Pressed", engine::Arg { 2 }));
    EXPECT_FALSE(shown("Canvas/lMode"));
    seconds(0.6);
    EXPECT_EQ(stored("mode"), 2);
    EXPECT_TRUE(shown("Canvas/lMode")) << "the race's loading screen";
    EXPECT_TRUE(shown("Canvas/mode_Panel/Modes/Race/Chosen"));
    // Long enough for the race's loading screen to finish and the scene to change.
    seconds(6.6);
    EXPECT_EQ(scene(), "RaceMode");
}

TEST_F(MenuFlow, HardModeOpensOnceTheRaceIsFinished)
{
    // The two sides of the limit: 15 keeps the hard mode locked and 16 opens it. The menu is
    // loaded again for each, so the panel works from the new value.
    for (const auto& [race_level, open] : { std::pair { 15, false }, std::pair { 16, true } }) {
        ASSERT_TRUE(store->set_int("race_level", race_level));
        load_menu();
        object("Canvas/mode_Panel").set_active(true);
        frames(1);
        EXPECT_EQ(component<engine::ui::Button>("Canvas/mode_Panel/Modes/Hard/Normal").interactable, open);
        EXPECT_EQ(shown("Canvas/mode_Panel/Modes/Hard/Lock"), !open);
    }
}

TEST_F(MenuFlow, BackFromALevelPanelResetsTheModeLooks)
{
    load_menu();
    // Opened directly, which skips the garage and its loading screen.
    object("Canvas/mode_Panel").set_active(true);
    frames(1);
    tap("Canvas/mode_Panel/Modes/Medium/Normal");
    EXPECT_TRUE(shown("Canvas/mode_Panel/Modes/Medium/Chosen"));
    seconds(0.6);
    tap("Canvas/ParkingLevels2/Pages/Page1/Level1/Unlocked");
    tap("Canvas/ParkingLevels2/Back");
    EXPECT_TRUE(shown("Canvas/mode_Panel"));
    EXPECT_FALSE(shown("Canvas/ParkingLevels2"));
    // Reads the button's own flag. Its panel is closed by now, so whether the button can be seen
    // would say nothing about whether it was reset.
    EXPECT_FALSE(object("Canvas/ParkingLevels2/playBtn").active_self());
    EXPECT_FALSE(shown("Canvas/mode_Panel/Modes/Medium/Chosen"));
    EXPECT_TRUE(shown("Canvas/mode_Panel/Modes/Medium/Normal"));
}

TEST_F(MenuFlow, ModePanelBackReturnsToTheGarageOnTheStoredVehicle)
{
    ASSERT_TRUE(store->set_int("gun_no", 3));
    // Without coins vehicle 4 cannot be bought, so vehicle 3 remains the stored one while 4 is on
    // display.
    ASSERT_TRUE(store->set_int("coins", 0));
    load_menu();
    tap("Canvas/main_panel/Play");
    tap("Canvas/weapon_panel/Next"); // vehicle 4, locked, only looked at
    object("Canvas/weapon_panel").set_active(false);
    object("Canvas/mode_Panel").set_active(true);
    frames(1);
    tap("Canvas/mode_Panel/Back");
    EXPECT_TRUE(shown("Canvas/newLoading"));
    seconds(7.0);
    EXPECT_TRUE(shown("Canvas/weapon_panel"));
    // The garage has to return to the stored vehicle, not to the one last looked at.
    EXPECT_TRUE(shown("Showroom/Vehicle3"));
    EXPECT_FALSE(shown("Showroom/Vehicle4"));
    EXPECT_TRUE(shown("Canvas/weapon_panel/Guns/Gun3/Owned"));
}

TEST_F(MenuFlow, LinksOpenTheirAddresses)
{
    load_menu();
    tap("Canvas/main_panel/Links/Privacy");
    tap("Canvas/main_panel/Links/RateUs");
    const auto& links = services->operating_system()->links();
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0].url, component<game::mainManu>("Canvas").privacyUrl);
    EXPECT_EQ(links[1].url, component<game::mainManu>("Canvas").rateUsUrl);
}

TEST_F(MenuFlow, NextLevelCommandNeverLowersTheUnlockedCount)
{
    ASSERT_TRUE(store->set_int("level_no", 3));
    ASSERT_TRUE(store->set_int("unlock_level", 9));
    load_menu();
    ASSERT_TRUE(call(component<game::mainManu>("Canvas"), "lvllck"));
    // The level moves from 3 to 4, but 4 is below the 9 already open, so the count stays.
    EXPECT_EQ(stored("level_no"), 4);
    EXPECT_EQ(stored("unlock_level"), 9);
}

} // namespace

namespace {

TEST_F(MenuFlow, TheBannerStaysWithTheMenu)
{
    load_menu();
    EXPECT_TRUE(services->adverts()->banner_shown());
    // Leaves the menu by loading another scene directly; the banner has to be gone without any
    // button being pressed.
    load("DrivingAcademy");
    EXPECT_FALSE(services->adverts()->banner_shown()) << "it would cover the level's countdown";
}

} // namespace

namespace {

// The menu camera circles the yard behind the main panel; the garage sees
// the display from the camera's own place, still.
TEST_F(MenuFlow, TheCameraCirclesBehindTheMainPanelAndStandsStillInTheGarage)
{
    load_menu();
    engine::Object& camera = object("Main Camera");
    const engine::Vec3 centre = object("CameraCentre").transform().position();
    // Where the scene placed it, as the menu recorded it when it first ran.
    const engine::Vec3 start = component<game::mainManu>("Canvas").cameraStartPos;
    // The distance the camera must keep while circling, taken from its starting place.
    const float radius = glm::length(start - centre);
    seconds(5.0);
    const engine::Vec3 moved = camera.transform().position();
    EXPECT_GT(glm::length(moved - start), 1.0f) << "it circles";
    EXPECT_NEAR(glm::length(moved - centre), radius, 0.01f) << "at its distance";
    // Constant height together with constant distance means that the path is a level circle around
    // the centre.
    EXPECT_NEAR(moved.y, start.y, 0.01f);

    tap("Canvas/main_panel/Play");
    // Taken right after the tap, so the camera has to jump back at once; a slow glide home would
    // fail.
    const engine::Vec3 garage = camera.transform().position();
    EXPECT_NEAR(glm::length(garage - start), 0.0f, 0.001f) << "back where the scene placed it";
    seconds(3.0);
    // Compared exactly, without a tolerance, because a camera at rest must not drift at all.
    EXPECT_EQ(camera.transform().position(), garage) << "still in the garage";

    tap("Canvas/weapon_panel/Back");
    seconds(2.0);
    EXPECT_GT(glm::length(camera.transform().position() - start), 0.5f) << "circling again";
}

} // namespace

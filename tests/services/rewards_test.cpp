// Rewarded adverts through the academy scene of content/: what each reward id
// pays, once per advert watched to the end and never for a skipped one, the
// revive, a completion after the scene changed, and the game standing still
// and silent while an advert is on show.
#include <gmock/gmock.h>

#include "../support/game_world.h"
#include "gameplay/ingamegui.h"
#include "gameplay/snowingamegui.h"
#include "platform/core/log.h"
#include "platform/ui/image.h"
#include "platform/ui/notice.h"
#include "services/RewardManager.h"
#include "services/adssapause.h"
#include "services/riveve_ads.h"

namespace {

using game::RewardManager;
using ::testing::HasSubstr;

class Rewards : public game_test::GameWorld {
protected:
    // Leaves every test in a running academy level 2, with the start panel already tapped away.
    // The store is filled before the load, so that the scene opens on that level.
    Rewards()
    {
        load("splash");
        set("mode", 1);
        set("level_no", 2);
        load("DrivingAcademy");
        frames(1);
        click("Canvas/start_panel/StartButton");
        frames(1);
    }

    // An ASSERT in a helper ends the helper alone: the test is marked as failed but runs on. The
    // same holds for click, finish and win.
    void set(const char* key, int value) { ASSERT_TRUE(store->set_int(key, value)); }
    int get(const char* key) const { return store->get_int(key); }
    bool shown(std::string_view path) { return object(path).active_in_hierarchy(); }
    RewardManager& manager() { return *RewardManager::Instance; }
    void click(const std::string& path)
    {
        // The path is pasted into the JSON as it stands, so it must hold no quotes or backslashes.
        // Going through the protocol means that a hidden or covered button fails here, which a
        // direct call would not notice.
        const std::string answer = app->protocol().handle(R"({"op":"click","path":")" + path + R"("})");
        ASSERT_THAT(answer, HasSubstr(R"("clicked":true)")) << path;
    }
    // Ends the rewarded advert on show as the card's buttons would; the
    // completion arrives in the next frame.
    void finish(bool watched)
    {
        // Also fails the test when there was no rewarded advert to end, so each call proves that a
        // request did put one up.
        ASSERT_TRUE(services->adverts()->finish(watched));
        frames(1);
    }
    // The level's win interstitial closed, so the success panel's buttons take taps.
    void win()
    {
        ASSERT_TRUE(call(*game::ingamegui::instance, "Win_game"));
        // The advert gets its 3.1 seconds before close() has to succeed; every close() in these
        // tests is preceded by the same wait.
        seconds(3.1);
        ASSERT_TRUE(services->adverts()->close());
        frames(1);
    }
    // Takes a number read earlier from last_seq() and copies out the text of the lines logged
    // after it, so a test sees just what its own step wrote.
    std::vector<std::string> log_since(std::uint64_t since) const
    {
        std::vector<std::string> out;
        for (const auto& l : engine::log::lines_since(since))
            out.push_back(l.text);
        return out;
    }
};

// ---- the table of rewards, with no menu in the scene to show them -----------

struct Row {
    const char* name;
    int id;
    const char* key; // the store key the reward moves
    // Equal values mark a row that must pay nothing even when the advert is watched to the end.
    int before, after;
};

class RewardTable : public Rewards, public ::testing::WithParamInterface<Row> { };

TEST_P(RewardTable, PaysOncePerWatchedAdvertAndNeverForASkippedOne)
{
    const Row& r = GetParam();
    set(r.key, r.before);

    // The skipped advert comes first, so the watched one also shows that a skip leaves the manager
    // ready for the same id.
    RewardManager::request(r.id);
    finish(false);
    EXPECT_EQ(get(r.key), r.before) << "skipped";

    RewardManager::request(r.id);
    finish(true);
    EXPECT_EQ(get(r.key), r.after);
    // The cleared id is what makes the repeated completion below harmless: it finds no reward left
    // to pay.
    EXPECT_EQ(manager()._ID, RewardManager::kNoReward) << "the id is cleared once paid";
    // A second completion call for the same advert pays nothing more.
    ASSERT_TRUE(call(manager(), "OnEndRewardedAds"));
    EXPECT_EQ(get(r.key), r.after);
    EXPECT_TRUE(world.script_errors().empty());
}

// Id 0 adds 500 coins and id 5 adds 1000. The unlocks add one level, 4 to 5, but go from 0
// straight to 2. The vehicle needs the garage, so here its key stays as it was. Ids 6 and -1 still
// show an advert, as finish() demands one, and pay nothing.
INSTANTIATE_TEST_SUITE_P(Table, RewardTable,
    ::testing::Values(Row { "coins", 0, "coins", 300, 800 },
        Row { "garage_vehicle_needs_the_garage", 1, "gun_no", 1, 1 },
        Row { "easy_unlock", 2, "unlock_level", 4, 5 },
        Row { "easy_unlock_from_zero", 2, "unlock_level", 0, 2 },
        Row { "hard_unlock", 3, "snowunlock_level", 7, 8 },
        Row { "medium_unlock", 4, "Parking_unlock_level", 3, 4 },
        Row { "medium_unlock_from_zero", 4, "Parking_unlock_level", 0, 2 },
        Row { "level_coins", 5, "coins", 300, 1300 }, Row { "unknown_id", 6, "coins", 300, 300 },
        Row { "none", -1, "coins", 300, 300 }),
    [](const auto& row) { return std::string(row.param.name); });

// ---- the buttons of the level panels ----------------------------------------

TEST_F(Rewards, LevelCoinsButtonPaysOnceHidesItselfAndIsNotPaidAgainByTheRevive)
{
    set("coins", 100);
    ASSERT_TRUE(shown("Panels/ingame_panel/RewardButton"));
    click("Panels/ingame_panel/RewardButton");
    finish(true);
    EXPECT_EQ(get("coins"), 1100);
    EXPECT_FALSE(shown("Panels/ingame_panel/RewardButton"));

    // The revive's advert later in the level revives and pays no coins.
    ASSERT_TRUE(call(*game::ingamegui::instance, "fail_game"));
    // The failed level brings up its own interstitial, which has to be closed before the panel's
    // Revive button is tapped.
    seconds(3.1);
    ASSERT_TRUE(services->adverts()->close());
    click("Panels/fail_panel/Card/Revive");
    click("Panels/resume_panel/Card/Watch");
    finish(true);
    // Had the first advert's id survived its payment, the revive's completion would have paid it
    // again and left 2100.
    EXPECT_EQ(get("coins"), 1100);
    EXPECT_TRUE(shown("Panels/ingame_panel"));
}

TEST_F(Rewards, TheGameStandsStillAndSilentWhileTheAdvertIsOnShow)
{
    // Skipped comes first on purpose: a watched advert hides the reward button, and the next round
    // could not click it.
    for (const bool watched : { false, true }) {
        SCOPED_TRACE(watched ? "watched" : "skipped");
        ASSERT_EQ(world.time().scale, 1.0f);
        click("Panels/ingame_panel/RewardButton");
        // Read straight after the click with no frame between, so the standstill must begin within
        // the click itself and not an update later.
        EXPECT_EQ(world.time().scale, 0.0f);
        EXPECT_EQ(mixer.master_volume(), 0.0f);
        finish(watched);
        EXPECT_EQ(world.time().scale, 1.0f);
        EXPECT_EQ(mixer.master_volume(), 1.0f);
    }
}

TEST_F(Rewards, AnAdvertThatCannotBeShownPaysNothingAndSaysSo)
{
    set("coins", 100);
    // Takes the screen before the reward is asked for, which forces the request to be refused.
    services->adverts()->request_app_open(); // a full-screen advert is up already
    RewardManager::request(5);
    // A refused request must not stop the clock, since no completion would follow to start it
    // again.
    EXPECT_EQ(world.time().scale, 1.0f);
    EXPECT_THAT(world.get<engine::ui::Notice>()->text(), HasSubstr("No advert"));
    seconds(3.1);
    ASSERT_TRUE(services->adverts()->close());
    // Gives a payment that was merely put off until the other advert closed the time to show up.
    frames(2);
    EXPECT_EQ(get("coins"), 100);
}

TEST_F(Rewards, BonusCoinsOnTheSuccessPanelPayFiveHundred)
{
    set("coins", 40);
    win();
    click("Panels/level_success/BonusCoins");
    finish(true);
    EXPECT_EQ(get("coins"), 540);
    // Further frames catch a reward that would be paid again on each update: 40 and 500 must stay
    // 540.
    frames(5);
    EXPECT_EQ(get("coins"), 540);
}

TEST_F(Rewards, ACompletionAfterTheSceneChangedPaysItsOwnIdIntoTheStoreOnce)
{
    set("coins", 40);
    win();
    click("Panels/level_success/BonusCoins");
    // The scene changes while the advert is still on show, so the completion arrives when the
    // panel and controller that asked for it are gone.
    ASSERT_TRUE(world.load_scene_now("mainMenu"));
    frames(1);
    // Read after the menu has loaded and before the advert ends: the completion must leave this
    // value alone rather than restore the one from the closed level.
    const float menu_scale = world.time().scale;
    const auto since = engine::log::last_seq();
    finish(true);
    // The bonus button's 500 coins reach the store although its scene has closed; the log line
    // checked next shows that the payment took the late route.
    EXPECT_EQ(get("coins"), 540);
    EXPECT_THAT(log_since(since), ::testing::Contains(HasSubstr("after its scene closed")));
    EXPECT_EQ(world.time().scale, menu_scale) << "the new scene keeps its own time";
    frames(5);
    EXPECT_EQ(get("coins"), 540);
}

// Both level panels: the academy's and the snow levels' controller.
struct Scene {
    const char* name;
    int mode;
    const char* key;
    const char* scene;
};

// Runs the same tests against two controllers that have matching panel paths but separate classes
// and level keys.
class BothPanels : public Rewards, public ::testing::WithParamInterface<Scene> {
protected:
    // Loads the scene at level 2 and starts the level.
    void play(const Scene& c)
    {
        set("mode", c.mode);
        set(c.key, 2);
        // Replaces the academy level that the base fixture has already started.
        load(c.scene);
        frames(1);
        // The snow scene is started through its starter object, the academy by tapping the start
        // button.
        if (c.mode == 3)
            ASSERT_TRUE(call(*game::GameStarter::instance, "callPanelShow"));
        else
            click("Canvas/start_panel/StartButton");
        frames(1);
    }
    // A template because the two controllers are passed as their own types; it needs only that
    // both have these two fields. The images belong to the world's objects, and the controller
    // just points at them.
    template <class Gui> void gauges(Gui& gui, engine::ui::Image& petrol, engine::ui::Image& fill)
    {
        gui.petrol_bar = &petrol;
        gui.fill_bar = &fill;
    }
};

TEST_P(BothPanels, ReviveContinuesTheLevelWithBothGaugesFull)
{
    const Scene& c = GetParam();
    play(c);
    // Two gauges for the controller to fill (the scenes' HUD has none yet).
    auto& holder = world.create_object("Gauges");
    auto& petrol = world.create_object("Petrol", &holder).add_component<engine::ui::Image>();
    auto& fill = world.create_object("Fill", &holder).add_component<engine::ui::Image>();
    // Both gauges start well below full and at different levels, so two readings of 1 at the end
    // must come from the revive.
    petrol.set_fill_amount(0.1f);
    fill.set_fill_amount(0.3f);
    if (c.mode == 3)
        gauges(*game::snowingamegui::instance, petrol, fill);
    else
        gauges(*game::ingamegui::instance, petrol, fill);

    // Leaves 0.2 seconds on the countdown, so the half second that follows fails the level by
    // itself, with no call to the controller.
    game::Timer::instance->StartTime = 0.2f;
    seconds(0.5);
    ASSERT_TRUE(shown("Panels/fail_panel"));
    seconds(3.1);
    ASSERT_TRUE(services->adverts()->close());
    click("Panels/fail_panel/Card/Revive");
    frames(1);
    EXPECT_FALSE(shown("Panels/fail_panel")) << "the offer's first run hides it";
    click("Panels/resume_panel/Card/Watch");
    finish(true);
    EXPECT_FALSE(shown("Panels/resume_panel"));
    EXPECT_TRUE(shown("Panels/ingame_panel"));
    EXPECT_EQ(world.time().scale, 1.0f);
    EXPECT_EQ(petrol.fill_amount(), 1.0f);
    EXPECT_EQ(fill.fill_amount(), 1.0f);
    // The revive must leave a bus in the scene to drive, not just bring the panels back.
    EXPECT_NE(world.find_with_tag("Player"), nullptr);
    // A countdown still at its end would bring the fail panel back within this second, so the
    // check shows that time was added as well.
    seconds(1.0);
    EXPECT_FALSE(shown("Panels/fail_panel")) << "the level goes on";
}

// Counts from 0 so that the 1000 coins are the whole balance, for the snow controller as well as
// the academy's.
TEST_P(BothPanels, LevelCoinsButtonGoesOnceItPaid)
{
    set("coins", 0);
    play(GetParam());
    click("Panels/ingame_panel/RewardButton");
    finish(true);
    EXPECT_EQ(get("coins"), 1000);
    EXPECT_FALSE(shown("Panels/ingame_panel/RewardButton"));
}

INSTANTIATE_TEST_SUITE_P(Table, BothPanels,
    ::testing::Values(Scene { "academy", 1, "level_no", "DrivingAcademy" },
        Scene { "snow", 3, "snow_level", "HardDrivingAcademy" }),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(Rewards, ReviveAgainGoesBackToTheLevel)
{
    // Opens the offer directly, without failing the level first; the frame after it lets the panel
    // run once before its component is called.
    ASSERT_TRUE(call(*game::ingamegui::instance, "resume_me"));
    frames(1);
    ASSERT_TRUE(shown("Panels/resume_panel"));
    auto& offer = component<game::riveve_ads>("Panels/resume_panel");
    // This way back shows no advert. The checks follow without a frame, so the clock and all three
    // panels must be put right within the call.
    ASSERT_TRUE(call(offer, "revive_again"));
    EXPECT_EQ(world.time().scale, 1.0f);
    EXPECT_TRUE(shown("Panels/ingame_panel"));
    EXPECT_FALSE(shown("Panels/fail_panel"));
    EXPECT_FALSE(shown("Panels/resume_panel"));
}

TEST_F(Rewards, APanelWithAdssapauseAsksForOneInterstitialWhenFirstShown)
{
    auto count = [this] { return ad_requests(engine::services::AdKind::interstitial); };
    auto& panel = world.create_object("AdvertPanel");
    // Switched off before the component is added, so that the component cannot run until the loop
    // shows the panel.
    panel.set_active(false);
    panel.add_component<game::adssapause>();
    // Starting the level may have asked for adverts already, so the test compares with this count
    // and not with zero.
    const int before = count();
    frames(2);
    EXPECT_EQ(count(), before) << "not before it is shown";
    for (int i = 0; i < 2; ++i) {
        panel.set_active(true);
        frames(2);
        panel.set_active(false);
        frames(1);
    }
    // The panel was shown twice, so one request more means that the second showing asked for
    // nothing.
    EXPECT_EQ(count(), before + 1);
}

} // namespace

// The main menu's adverts through the real menu scene: every reward id paid
// into the label, garage or grid that shows it, once per advert watched and
// never for a skipped one; the interstitials switched by remote keys; the
// link buttons through the operating-system service.
#include <array>

#include "menu_support.h"
#include "menus/mainManu.h"
#include "menus/weaponSelection.h"
#include "platform/ui/notice.h"
#include "services/Cross_Promotion.h"
#include "services/RewardManager.h"

namespace {

using game::RewardManager;
using ::testing::HasSubstr;

// Starts adverts and links from the menu's own buttons, or from the reward dispatcher where a row
// names no button, and checks the effect in the store, the panels and the services' records. A
// rewarded advert has to be on show before finish() can end it, and its payout is checked only
// after the frame that finish() steps. Interstitials are judged by how far the request count moves
// around a single tap.
class MenuAdverts : public menu_test::Menu {
protected:
    int interstitials() const { return ad_requests(engine::services::AdKind::interstitial); }
    // Ends the rewarded advert on show as the card's buttons would; the
    // completion arrives in the next frame.
    void finish(bool watched)
    {
        ASSERT_TRUE(services->adverts()->finish(watched));
        frames(1);
    }
    game::mainManu& menu() { return component<game::mainManu>("Canvas"); }
};

// ---- rewards ------------------------------------------------------------------

struct Reward {
    const char* name;
    // Sent to the dispatcher when there is no button. The test also branches on it: 0 and 5 move
    // the coins themselves, and 1 needs the garage set up first.
    int id;
    const char* key; // the store key the reward moves
    int before, after;
    const char* button; // pressed to start the advert; null: the dispatcher is asked directly
    const char* panel; // shown first; null: the menu as it opens
    const char* label; // shows the new value; null: none to check

    friend void PrintTo(const Reward& r, std::ostream* os) { *os << r.name; }
};

class MenuRewards : public MenuAdverts, public ::testing::WithParamInterface<Reward> {
protected:
    void start(const Reward& r)
    {
        if (r.button)
            tap(r.button);
        else
            RewardManager::request(r.id);
        // A fatal assertion in a helper leaves only the helper, so the calling test carries on
        // after a failure here.
        ASSERT_TRUE(services->adverts()->current()) << "a rewarded advert is on show";
    }
};

TEST_P(MenuRewards, PayOncePerWatchedAdvertIntoWhatShowsThem)
{
    const Reward& r = GetParam();
    ASSERT_TRUE(store->set_int(r.key, r.before));
    // The rows that pay coins start from their own value. The others get a fixed 300, which the
    // end of the test uses to show that no coins were paid alongside the reward.
    ASSERT_TRUE(store->set_int("coins", r.id == 0 || r.id == 5 ? r.before : 300));
    load_menu();
    // The advert button of this row belongs to the fourth vehicle, so the garage is stepped
    // forward until that one is on display.
    if (r.id == 1) {
        tap("Canvas/main_panel/Play");
        while (component<game::weaponSelection>("Canvas/weapon_panel").current_gun != 4)
            tap("Canvas/weapon_panel/Next");
    }
    if (r.panel) {
        object(r.panel).set_active(true);
        frames(1);
    }

    // The skipped run comes first, so the watched one also proves that a skip neither pays later
    // nor blocks the next request. The coins row reads 300 after the skip and 800 after the
    // watched advert.
    start(r);
    finish(false);
    EXPECT_EQ(stored(r.key), r.before) << "skipped";

    start(r);
    finish(true);
    EXPECT_EQ(stored(r.key), r.after);
    if (r.label) {
        EXPECT_EQ(text_of(r.label), std::to_string(r.after));
    }
    // A second completion of the same advert, or one no button started, pays nothing.
    ASSERT_TRUE(call(*RewardManager::Instance, "OnEndRewardedAds"));
    // Gives an extra payout a frame in which to land before the value is read again. The coins row
    // must still hold 800, not 1300.
    frames(1);
    EXPECT_EQ(stored(r.key), r.after);
    if (r.id != 0 && r.id != 5) {
        EXPECT_EQ(stored("coins"), 300) << "nothing else is paid";
    }
    EXPECT_TRUE(world.script_errors().empty());
}

// Ids 0 and 5 add 500 and 1000 coins. Id 1 stores the number of the vehicle on display, hence 4
// and not 2, and ids 2 to 4 raise a grid's count by one. The last row pays the medium grid without
// its panel ever being opened, so that payout must not depend on the panel having run.
INSTANTIATE_TEST_SUITE_P(Table, MenuRewards,
    ::testing::Values(Reward { "coins", 0, "coins", 300, 800, nullptr, nullptr, "Canvas/main_panel/Coins" },
        Reward { "level_coins_outside_a_level", 5, "coins", 300, 1300, nullptr, nullptr,
            "Canvas/main_panel/Coins" },
        Reward { "garage_vehicle", 1, "gun_no", 1, 4, "Canvas/weapon_panel/Guns/Gun4/Locked/Advert", nullptr,
            nullptr },
        Reward { "easy_grid", 2, "unlock_level", 4, 5, "Canvas/ParkingLevels/UnlockAdvert",
            "Canvas/ParkingLevels", nullptr },
        Reward { "hard_grid", 3, "snowunlock_level", 2, 3, "Canvas/snowlevel_panel/UnlockAdvert",
            "Canvas/snowlevel_panel", nullptr },
        Reward { "medium_grid_shown", 4, "Parking_unlock_level", 3, 4, "Canvas/ParkingLevels2/UnlockAdvert",
            "Canvas/ParkingLevels2", nullptr },
        Reward { "medium_grid_never_shown", 4, "Parking_unlock_level", 3, 4, nullptr, nullptr, nullptr }),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(MenuAdverts, TheGarageRewardMakesTheShownVehicleOwnedAndChosen)
{
    // With no coins the vehicle cannot have been bought, so ownership can come only from the
    // advert. The balance is checked again at the end.
    ASSERT_TRUE(store->set_int("coins", 0));
    load_menu();
    tap("Canvas/main_panel/Play");
    tap("Canvas/weapon_panel/Next"); // vehicle 2
    tap("Canvas/weapon_panel/Guns/Gun2/Locked/Advert");
    finish(true);
    EXPECT_EQ(stored("gun_no"), 2);
    EXPECT_TRUE(shown("Canvas/weapon_panel/Guns/Gun2/Owned"));
    EXPECT_FALSE(shown("Canvas/weapon_panel/Guns/Gun2/Locked"));
    EXPECT_EQ(stored("coins"), 0);
}

TEST_F(MenuAdverts, AHiddenGridShowsTheUnlockWhenItOpens)
{
    ASSERT_TRUE(store->set_int("Parking_level", 2));
    load_menu();
    // Asked of the dispatcher directly, since the grid and its advert button are still hidden. The
    // count of 2 must have become 3 by the time the panel opens.
    RewardManager::request(4);
    finish(true);
    object("Canvas/ParkingLevels2").set_active(true);
    frames(1);
    const std::string level3 = "Canvas/ParkingLevels2/Pages/Page1/Level3";
    EXPECT_TRUE(shown(level3 + "/Unlocked"));
    EXPECT_FALSE(shown(level3 + "/Locked"));
}

// ---- interstitials switched by remote keys -----------------------------------

struct Gate {
    // More than a label: the test compares it with "exit" to pick the panel it expects and to
    // close the exit question, so renaming that row changes what is checked.
    const char* name;
    const char* key;
    std::vector<const char*> before; // taps that reach the point
    const char* point; // the tap that asks for the advert
    friend void PrintTo(const Gate& g, std::ostream* os) { *os << g.name; }
};

class MenuGates : public MenuAdverts, public ::testing::WithParamInterface<Gate> { };

TEST_P(MenuGates, AskOnceEachTimeOnlyWhenTheirKeyIsTrue)
{
    const Gate& g = GetParam();
    for (const bool on : { false, true }) {
        SCOPED_TRACE(on ? "on" : "off");
        // Set before the menu is loaded, and the menu is loaded afresh for each of the two values.
        services->remote_config()->set(g.key, on);
        load_menu();
        // The second round shows that the advert is asked for on each visit, not just once per
        // loaded menu.
        for (int round = 0; round < 2; ++round) {
            for (const char* path : g.before)
                tap(path);
            seconds(0.5); // the settings panel opens after a short delay
            // Clears away whatever the taps on the way brought up, and the count is taken after
            // that, so the difference belongs to the tap under test alone.
            close_adverts();
            const int before = interstitials();
            tap(g.point);
            seconds(0.5);
            EXPECT_EQ(interstitials(), before + (on ? 1 : 0)) << "round " << round;
            EXPECT_TRUE(shown(g.name == std::string("exit") ? "Canvas/exit_panel" : "Canvas/main_panel"));
            // Goes back to the main panel, where the second round finds the Exit button again.
            if (g.name == std::string("exit"))
                tap("Canvas/exit_panel/Card/No");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, MenuGates,
    ::testing::Values(Gate { "garage", "garageselection_backbutton_inter_ad_active_velodrinQX",
                          { "Canvas/main_panel/Play" }, "Canvas/weapon_panel/Back" },
        Gate { "settings", "Setting_backbutton_inter_ad_active_velodrinQX",
            { "Canvas/main_panel/Links/Settings" }, "Canvas/setting_panel/Card/Close" },
        Gate { "exit", "exit_inter_ad_active_velodrinQX", {}, "Canvas/main_panel/Links/Exit" }),
    [](const auto& row) { return std::string(row.param.name); });

// ---- links --------------------------------------------------------------------

TEST_F(MenuAdverts, EveryLinkButtonGoesThroughTheSystemAndARefusedOneTellsThePlayer)
{
    load_menu();
    // Refers to the service's own list, so links opened by the later taps appear in it.
    const auto& links = services->operating_system()->links();
    tap("Canvas/main_panel/Links/MoreGames");
    tap("Canvas/main_panel/Links/RateUs");
    tap("Canvas/main_panel/Links/Privacy");
    // Carries a query with two parameters, to show that the address reaches the system unchanged.
    const std::string query = "https://drivingacademy.example.org/rate?from=menu&lang=en";
    ASSERT_TRUE(call(menu(), "OpenURL", engine::Arg { query }));
    ASSERT_EQ(links.size(), 4u);
    EXPECT_EQ(links[0].url, menu().moreGamesUrl);
    EXPECT_EQ(links[1].url, menu().rateUsUrl);
    EXPECT_EQ(links[2].url, menu().privacyUrl);
    EXPECT_EQ(links[3].url, query);
    for (const auto& l : links)
        EXPECT_TRUE(l.opened) << l.url << ": " << l.reason;
    EXPECT_TRUE(world.get<engine::ui::Notice>()->text().empty());

    // Two schemes that are not web addresses, and a web address with a space in it. A refused link
    // is still recorded, with opened false, and the player gets a notice.
    for (const char* bad : { "file:///etc/passwd", "javascript:alert(1)", "https://x.example/a b" }) {
        // The field is changed after the menu has loaded, so this works only because the button
        // reads it when pressed.
        menu().privacyUrl = bad;
        tap("Canvas/main_panel/Links/Privacy");
        EXPECT_EQ(links.back().url, bad);
        EXPECT_FALSE(links.back().opened) << bad;
        EXPECT_THAT(world.get<engine::ui::Notice>()->text(), HasSubstr("could not be opened")) << bad;
    }
    EXPECT_TRUE(shown("Canvas/main_panel")) << "the menu goes on";
    EXPECT_TRUE(world.script_errors().empty());
}

TEST_F(MenuAdverts, ThePromotionStripOpensTheMenuLinksAndKeepsClearOfTheButtons)
{
    load_menu();
    auto& strip = component<game::Cross_Promotion>("Canvas/main_panel/Promotion");
    tap("Canvas/main_panel/Promotion/Strip/Race");
    tap("Canvas/main_panel/Promotion/Strip/Snow");
    tap("Canvas/main_panel/Promotion/Strip/Parking");
    const auto& links = services->operating_system()->links();
    ASSERT_EQ(links.size(), 3u);
    EXPECT_EQ(links[0].url, strip.Cp_MM_Button_1_Link);
    EXPECT_EQ(links[1].url, strip.Cp_MM_Button_2_Link);
    EXPECT_EQ(links[2].url, strip.Cp_MM_Button_3_Link);

    // At its furthest stop too the strip stays on screen and off the play button.
    const auto rect_of = [this](const std::string& path) {
        const auto found = engine::content::parse(
            app->protocol().handle(R"({"op":"find","path":")" + path + R"("})"), "answer");
        const engine::content::Node* r = found ? found->find("rect") : nullptr;
        // A missing object or rectangle yields an x of -1, which fails the on-screen check below
        // instead of passing unnoticed.
        if (!r)
            return std::array<double, 4> { -1, -1, 0, 0 };
        return std::array<double, 4> { r->find("x")->as_number(), r->find("y")->as_number(),
            r->find("w")->as_number(), r->find("h")->as_number() };
    };
    // The terms add up to 6.6 seconds; the closing half second makes sure the second slide is over
    // before anything is measured.
    seconds(2.1 + 1.0 + 2.0 + 1.0 + 0.5); // start, two slides and a pause
    ASSERT_EQ(strip.counter, 0) << "at the last stop";
    const auto play = rect_of("Canvas/main_panel/Play");
    for (const char* entry : { "Race", "Snow", "Parking" }) {
        const auto r = rect_of(std::string("Canvas/main_panel/Promotion/Strip/") + entry);
        EXPECT_GE(r[0], 0.0) << entry;
        // Being clear in one direction is enough: the entry ends before play begins either across
        // or down. With play starting at x 150, an entry at x 100 and 50 wide just passes.
        EXPECT_TRUE(r[0] + r[2] <= play[0] || r[1] + r[3] <= play[1]) << entry << " clear of play";
    }
}

} // namespace

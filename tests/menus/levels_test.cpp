// The level grids: locked and unlocked entries, the highlight, the advert
// unlock and its marker, the chosen level's glow, mode 4's two keys, the
// page chooser.
#include "menu_support.h"
#include "menus/parkinglevelselection.h"
#include "menus/snowlevel_selection.h"
#include "platform/anim/animator.h"

namespace {

// Drives the level grids of the loaded menu scene through the store, taps and script calls, then
// reads back which entries, highlights, markers, glows and pages are active. A grid takes its look
// from the unlock count it finds when its panel is activated, so a test writes that count first or
// closes and reopens the panel afterwards. The helpers build object paths from a panel and a level
// number, and so depend on the scene's names for pages and entries.
class Grids : public menu_test::Menu {
protected:
    void open(const char* panel)
    {
        load_menu();
        object(panel).set_active(true);
        frames(1);
    }
    std::string entry(const char* panel, int level)
    {
        // Ten entries to a page. Subtracting 1 before dividing keeps level 10 on Page1: (10 - 1) /
        // 10 + 1 is 1, while level 11 gives 2 and level 25 gives 3.
        return std::string(panel) + "/Pages/Page" + std::to_string((level - 1) / 10 + 1) + "/Level"
            + std::to_string(level);
    }
    bool playable(const char* panel, int level)
    {
        // Reads the objects' own flags, so entries on a page that is not showing can be checked
        // too. An entry with both looks on, or neither, does not count as playable.
        return object(entry(panel, level) + "/Unlocked").active_self()
            && !object(entry(panel, level) + "/Locked").active_self();
    }
    bool highlighted(const char* panel, int level)
    {
        const auto& a = component<engine::anim::Animator>(entry(panel, level) + "/Unlocked");
        return a.enabled() && a.get_bool("active");
    }
    bool marker(const char* panel, int level)
    {
        // Visible only while its entry shows the locked look.
        const engine::Object& m = object(entry(panel, level) + "/Locked/Lock/Marker");
        return m.active_self() && m.parent()->parent()->active_self();
    }
    int page_shown(const char* panel)
    {
        // 0 means no page is active and -1 means more than one: a second active page finds a
        // nonzero value and turns it into -1, which is nonzero itself and so stays. Pages the
        // panel lacks are skipped by the find.
        int shown_page = 0;
        for (int p = 1; p <= 3; ++p)
            if (world.find(std::string(panel) + "/Pages/Page" + std::to_string(p))
                && object(std::string(panel) + "/Pages/Page" + std::to_string(p)).active_self())
                shown_page = shown_page ? -1 : p;
        return shown_page;
    }
    static constexpr const char* easy = "Canvas/ParkingLevels";
    static constexpr const char* medium = "Canvas/ParkingLevels2";
    static constexpr const char* hard = "Canvas/snowlevel_panel";
};

TEST_F(Grids, EntriesUnlockUpToTheCountWithTheFurthestHighlighted)
{
    ASSERT_TRUE(store->set_int("unlock_level", 5));
    open(easy);
    for (int l = 1; l <= 25; ++l)
        EXPECT_EQ(playable(easy, l), l <= 5) << l;
    EXPECT_TRUE(highlighted(easy, 5));
    EXPECT_FALSE(highlighted(easy, 4));
}

TEST_F(Grids, AdvertUnlockOpensOneMoreAndMarksTheNext)
{
    ASSERT_TRUE(store->set_int("unlock_level", 5));
    open(easy);
    ASSERT_TRUE(call(component<game::parkinglevelselection>(easy), "lvllck"));
    EXPECT_EQ(stored("unlock_level"), 6);
    EXPECT_TRUE(playable(easy, 6));
    EXPECT_TRUE(highlighted(easy, 6));
    EXPECT_TRUE(highlighted(easy, 5)) << "nothing switches a highlight off";
    EXPECT_TRUE(marker(easy, 7));
    for (int l = 8; l <= 25; ++l)
        EXPECT_FALSE(marker(easy, l)) << l;

    ASSERT_TRUE(store->set_int("snowunlock_level", 0));
    // Activated by hand, because open() would load the menu scene again.
    object(hard).set_active(true);
    frames(1);
    for (int l = 1; l <= 15; ++l)
        EXPECT_FALSE(playable(hard, l)) << "a count of 0 shows every level locked";
    tap(std::string(hard) + "/UnlockAdvert");
    ASSERT_TRUE(services->adverts()->finish(true));
    frames(2);
    EXPECT_EQ(stored("snowunlock_level"), 2) << "0 becomes 2";
    EXPECT_TRUE(playable(hard, 2));
    for (int l = 1; l <= 15; ++l)
        EXPECT_FALSE(marker(hard, l)) << l;
}

TEST_F(Grids, ChoosingALevelLightsOnlyItsGlow)
{
    open(easy);
    ASSERT_TRUE(store->set_int("unlock_level", 25));
    // The count was raised while the panel was open, so it is closed and reopened to take up 25.
    // That opens page 3; two steps back reach level 3 on page 1, and one step forward reaches
    // level 17 on page 2.
    object(easy).set_active(false);
    object(easy).set_active(true);
    tap("Canvas/ParkingLevels/PreviousPage");
    tap("Canvas/ParkingLevels/PreviousPage");
    tap(entry(easy, 3) + "/Unlocked");
    tap("Canvas/ParkingLevels/NextPage");
    tap(entry(easy, 17) + "/Unlocked");
    EXPECT_EQ(stored("level_no"), 17);
    for (int l = 1; l <= 25; ++l)
        EXPECT_EQ(object(entry(easy, l) + "/Glow").active_self(), l == 17) << l;
    EXPECT_TRUE(shown("Canvas/ParkingLevels/ParkPlayBtn"));
}

TEST_F(Grids, MediumLevelChosenBelowTheCountRelocksNothing)
{
    ASSERT_TRUE(store->set_int("Parking_level", 9));
    open(medium);
    tap(entry(medium, 2) + "/Unlocked");
    // The choice overwrites Parking_level, the same key that supplied the count of 9. The reopened
    // grid must still offer nine levels, not two.
    EXPECT_EQ(stored("Parking_level"), 2) << "the mode's current level";
    object(medium).set_active(false);
    object(medium).set_active(true);
    for (int l = 1; l <= 15; ++l)
        EXPECT_EQ(playable(medium, l), l <= 9) << l;
    // The unlock counts on from the 9 open levels, not from the chosen 2, and leaves 10 under both
    // keys.
    ASSERT_TRUE(call(component<game::snowlevel_selection>(medium), "lvllck2"));
    EXPECT_EQ(stored("Parking_level"), 10);
    EXPECT_TRUE(playable(medium, 10));
    EXPECT_EQ(stored("Parking_unlock_level"), 10);
}

struct Page {
    const char* panel;
    const char* key;
    int count;
    int page;
};

TEST_F(Grids, PageChooserOpensThePageOfTheGridsOwnCount)
{
    // The rows sit on the page borders: 10 is still page 1 and 11 is page 2. Counts outside the
    // grid are held to an existing page, so 38 gives 3, 0 gives 1, and 21 in the hard grid gives
    // 2.
    for (const Page p : { Page { easy, "unlock_level", 1, 1 }, Page { easy, "unlock_level", 10, 1 },
             Page { easy, "unlock_level", 11, 2 }, Page { easy, "unlock_level", 20, 2 },
             Page { easy, "unlock_level", 25, 3 }, Page { easy, "unlock_level", 38, 3 },
             Page { easy, "unlock_level", 0, 1 }, Page { hard, "snowunlock_level", 12, 2 },
             Page { hard, "snowunlock_level", 21, 2 }, Page { medium, "Parking_level", 3, 1 } }) {
        // Must come before the row's own write, which may be to this same key. With it at 1, a
        // hard grid that read the easy count would open page 1 and fail its rows.
        ASSERT_TRUE(store->set_int("unlock_level", 1));
        ASSERT_TRUE(store->set_int(p.key, p.count));
        open(p.panel);
        EXPECT_EQ(page_shown(p.panel), p.page) << p.panel << " " << p.count;
    }
}

TEST_F(Grids, PageArrowsWrapAround)
{
    open(easy);
    tap("Canvas/ParkingLevels/PreviousPage");
    EXPECT_EQ(page_shown(easy), 3);
    tap("Canvas/ParkingLevels/NextPage");
    EXPECT_EQ(page_shown(easy), 1);
    tap("Canvas/ParkingLevels/NextPage");
    EXPECT_EQ(page_shown(easy), 2);
}

TEST_F(Grids, CarouselStepsAsWritten)
{
    open(easy);
    auto& grid = component<game::parkinglevelselection>(easy);
    // Keeps the index after each call, so a wrong step in the middle shows up even if the last one
    // ends in the right place.
    std::vector<int> seen;
    for (const char* op : { "Next", "Next", "Previous", "Next" }) {
        ASSERT_TRUE(call(grid, op));
        seen.push_back(grid.selected);
    }
    EXPECT_EQ(seen, (std::vector<int> { 2, 2, 0, 2 }));
}

} // namespace

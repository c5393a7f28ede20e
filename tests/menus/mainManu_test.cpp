// The first-run values the main menu creates, and what it leaves alone.
#include <gmock/gmock.h>

#include "../support/game_world.h"
#include "menus/mainManu.h"

namespace {

using game::GameManager1;
using game::GameManger;

// Loads the main menu scene over a prepared progress store and checks both what the store holds
// afterwards and what reached the shared values in GameManager1 and GameManger. Values are put in
// the store before load(), because the menu fills in missing keys as it starts. One test instead
// switches the menu object off and on, to see the volumes read again.
class FirstRun : public game_test::GameWorld { };

// The stored value of a key; -999 when missing.
engine::store::Value value_of(const engine::store::ProgressStore& store, std::string_view key)
{
    // Walks the entries instead of using a typed getter, so one helper serves int and float values
    // alike.
    for (const auto& [k, v] : store.entries())
        if (k == key)
            return v;
    return -999;
}

TEST_F(FirstRun, FreshStoreHoldsExactlyTheFirstRunValues)
{
    load("mainMenu");
    // Keep the rows in plain string order, capitals before small letters. Only the actual entries
    // are sorted before the comparison, so a row out of place fails even when its value is right.
    const std::vector<std::pair<std::string, engine::store::Value>> want = {
        { "Music", 1.0f },
        { "Parking_level", 1 },
        { "Parking_level_mode2", 1 },
        { "Sound", 1.0f },
        { "airstrike", 20 },
        { "coins", 300 },
        { "controls", 1 },
        { "gun_no", 1 },
        { "mode", 1 },
        { "race_level", 1 },
        { "snowunlock_level", 1 },
        { "unlock_level", 1 },
    };
    std::vector<std::pair<std::string, engine::store::Value>> got;
    for (const auto& [k, v] : store->entries())
        got.emplace_back(k, v);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, want);
    for (const char* never : { "level_no", "snow_level", "enterfirst", "privacy", "parking_level" })
        EXPECT_FALSE(store->has_key(never)) << never;
    EXPECT_EQ(GameManager1::sound_value, 1.0f);
    EXPECT_EQ(GameManager1::music_value, 1.0f);
    EXPECT_TRUE(GameManager1::is_sound_playing);
    EXPECT_EQ(GameManager1::level_no, 1);
    EXPECT_EQ(GameManger::gun_no, 1);
}

struct Existing {
    const char* name;
    std::vector<std::pair<const char*, engine::store::Value>> stored;
    // The key checked after loading. It need not be among the stored ones: the last row checks a
    // key the menu has to create.
    const char* key;
    engine::store::Value after;
    float sound_value;
    bool is_sound_playing;
    int level_no; // GameManager1::level_no after the set-up

    friend void PrintTo(const Existing& c, std::ostream* os) { *os << c.name; }
};

class ExistingValues : public game_test::GameWorld, public ::testing::WithParamInterface<Existing> { };

TEST_P(ExistingValues, AreLeftAlone)
{
    const Existing& c = GetParam();
    for (const auto& [k, v] : c.stored)
        ASSERT_TRUE(store->set(k, v)) << k;
    load("mainMenu");
    EXPECT_EQ(value_of(*store, c.key), c.after);
    EXPECT_EQ(GameManager1::sound_value, c.sound_value);
    EXPECT_EQ(GameManager1::is_sound_playing, c.is_sound_playing);
    EXPECT_EQ(GameManager1::level_no, c.level_no);
}

// The shared level_no stays 0 only in the row where all four unlock keys exist. One missing key is
// enough to make it 1, and the coins and sound rows, which store none of the four, expect 1 as
// well.
INSTANTIATE_TEST_SUITE_P(Table, ExistingValues,
    ::testing::Values(Existing { "zero_coins_stay", { { "coins", 0 } }, "coins", 0, 1.0f, true, 1 },
        Existing {
            "silent_sound_loads_without_playing_flag", { { "Sound", 0.0f } }, "Sound", 0.0f, 0.0f, false, 1 },
        Existing { "all_unlock_keys_present_keep_level_no",
            { { "unlock_level", 3 }, { "snowunlock_level", 2 }, { "Parking_level", 5 },
                { "Parking_level_mode2", 1 } },
            "Parking_level", 5, 1.0f, true, 0 },
        Existing { "one_missing_unlock_key_sets_level_no",
            { { "unlock_level", 3 }, { "snowunlock_level", 2 }, { "Parking_level", 5 } },
            "Parking_level_mode2", 1, 1.0f, true, 1 }),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(FirstRun, StoredVehicleIsNotLoadedIntoTheSharedState)
{
    ASSERT_TRUE(store->set_int("gun_no", 4));
    load("mainMenu");
    // The two values stay apart in both directions: the stored 4 is not loaded, and the shared 1
    // is not written over it.
    EXPECT_EQ(GameManger::gun_no, 1);
    EXPECT_EQ(store->get_int("gun_no"), 4);
}

TEST_F(FirstRun, EveryActivationReloadsTheVolumes)
{
    load("mainMenu");
    engine::Object& menu = object("Canvas");
    menu.set_active(false);
    // Set to a value that differs from the stored 0.6, so that only a fresh read on activation can
    // satisfy the check.
    GameManager1::sound_value = 0.0f;
    ASSERT_TRUE(store->set_float("Sound", 0.6f));
    menu.set_active(true);
    EXPECT_FLOAT_EQ(GameManager1::sound_value, 0.6f);
}

} // namespace

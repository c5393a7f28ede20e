// The garage: the carousel, buying with coins from the store, the advert
// unlock, confirming, the owned range that never shrinks, the coin labels.
#include "menu_support.h"
#include "menus/show_value.h"
#include "menus/weaponSelection.h"

namespace {

using game::GameManger;

// Each test seeds the store, opens the garage through the main menu, then taps buttons or calls
// the script's methods and compares the store with what is shown.
class Garage : public menu_test::Menu {
protected:
    // The store is written before the menu loads, so the garage opens with these values. Vehicle 1
    // is the default choice.
    void open_garage(int coins, int gun_no = 1)
    {
        ASSERT_TRUE(store->set_int("coins", coins));
        ASSERT_TRUE(store->set_int("gun_no", gun_no));
        load_menu();
        tap("Canvas/main_panel/Play");
    }
    // Looked up on each call, so it still finds the right component after a test loads the menu
    // again.
    game::weaponSelection& garage() { return component<game::weaponSelection>("Canvas/weapon_panel"); }
    // Steps the carousel to vehicle n with the arrows.
    void step_to(int n)
    {
        // Next wraps from 6 to 1, so a lower vehicle is reached the long way: 5 to 3 goes through
        // 6, 1 and 2. n must be 1 to 6, or the loop never ends.
        while (garage().current_gun != n)
            tap("Canvas/weapon_panel/Next");
    }
    std::string gun(int n) { return "Canvas/weapon_panel/Guns/Gun" + std::to_string(n); }
    // Checks both signs, so an entry showing both or neither counts as neither owned nor locked.
    bool owned_look(int n) { return shown(gun(n) + "/Owned") && !shown(gun(n) + "/Locked"); }
    bool locked_look(int n) { return shown(gun(n) + "/Locked") && !shown(gun(n) + "/Owned"); }
    void buy(int n) { tap(gun(n) + "/Locked/Buy"); }
    std::string coin_label() { return text_of("Canvas/weapon_panel/Coins"); }
};

TEST_F(Garage, ShowsTheStoredVehicleAndCyclesThroughAllSix)
{
    open_garage(300, 3);
    EXPECT_TRUE(shown("Showroom/Vehicle3"));
    EXPECT_TRUE(shown(gun(3)));
    EXPECT_TRUE(shown("Canvas/weapon_panel/SpecsArea/Specs/Specs3"));
    step_to(6);
    // Clears the clicks made while stepping, so the one found below comes from the next tap.
    one_shots();
    tap("Canvas/weapon_panel/Next");
    EXPECT_EQ(garage().current_gun, 1);
    EXPECT_THAT(one_shots(), ::testing::Contains(std::string("click")));
    tap("Canvas/weapon_panel/Previous");
    EXPECT_EQ(garage().current_gun, 6);
    int models = 0, specs = 0, entries = 0;
    for (int i = 1; i <= 6; ++i) {
        models += shown("Showroom/Vehicle" + std::to_string(i));
        specs += shown("Canvas/weapon_panel/SpecsArea/Specs/Specs" + std::to_string(i));
        entries += shown(gun(i));
    }
    EXPECT_EQ(models + specs + entries, 3) << "one model, one panel, one entry";
    EXPECT_TRUE(shown("Showroom/Vehicle6"));
}

TEST_F(Garage, StoredVehicleThatIsNoVehicleShowsTheFirst)
{
    // Just below the range, just above it and negative, each with a fresh menu.
    for (int stored_gun : { 0, 7, -2 }) {
        open_garage(300, stored_gun);
        EXPECT_EQ(garage().current_gun, 1) << stored_gun;
        EXPECT_TRUE(shown("Showroom/Vehicle1"));
        EXPECT_TRUE(world.script_errors().empty());
    }
}

// One row of the table: the balance and vehicle tried, then what the store must hold afterwards. A
// refused purchase leaves gun_no_after at 1, the starting vehicle.
struct Purchase {
    const char* name;
    int coins;
    int vehicle;
    int coins_after;
    int gun_no_after;
    bool bought;
    // Makes googletest print the row's name in messages instead of its raw bytes.
    friend void PrintTo(const Purchase& p, std::ostream* os) { *os << p.name; }
};

class Buying : public Garage, public ::testing::WithParamInterface<Purchase> { };

TEST_P(Buying, PaysFromTheStoreOnce)
{
    const Purchase& p = GetParam();
    open_garage(p.coins);
    step_to(p.vehicle);
    ASSERT_TRUE(locked_look(p.vehicle));
    buy(p.vehicle);
    EXPECT_EQ(stored("coins"), p.coins_after);
    EXPECT_EQ(stored("gun_no"), p.gun_no_after);
    EXPECT_EQ(owned_look(p.vehicle), p.bought);
    EXPECT_EQ(coin_label(), std::to_string(p.coins_after));
    if (p.bought) {
        EXPECT_EQ(GameManger::gun_no, p.vehicle);
        // Called directly with the price label, because the Buy button sits under Locked, which is
        // hidden once the vehicle is owned.
        ASSERT_TRUE(call(garage(), "buy_gun",
            engine::Arg { engine::Ref<engine::Object>(object(gun(p.vehicle) + "/Locked/Buy/Price")) }));
        EXPECT_EQ(stored("coins"), p.coins_after) << "a second tap charges nothing";
    }
}

// Vehicle 2 costs 600, so 600 leaves 0 and 599 is refused; vehicle 6 costs 8000, so 9000 leaves
// 1000.
INSTANTIATE_TEST_SUITE_P(Table, Buying,
    ::testing::Values(Purchase { "exact_balance_leaves_zero", 600, 2, 0, 2, true },
        Purchase { "one_coin_short_changes_nothing", 599, 2, 599, 1, false },
        Purchase { "dearest_with_change", 9000, 6, 1000, 6, true }),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(Garage, CoinsEarnedWhileTheGarageIsOpenAreKept)
{
    open_garage(300);
    // Vehicle 4 costs 3000. The store's 5000 pays for it and leaves 2000; going by the label's 300
    // would refuse the sale.
    ASSERT_TRUE(store->set_int("coins", 5000)); // paid while the label still shows 300
    step_to(4);
    buy(4);
    EXPECT_EQ(stored("coins"), 2000);
    EXPECT_EQ(coin_label(), "2000");
}

TEST_F(Garage, AChosenLowerVehicleKeepsTheHigherOnesOwned)
{
    open_garage(9000);
    step_to(5);
    // Costs 5000 of the 9000, and makes vehicles 2 to 4 owned as well.
    buy(5);
    step_to(3);
    EXPECT_TRUE(owned_look(3)) << "a lower vehicle is owned with the higher one";
    step_to(1);
    tap(gun(1) + "/Owned/Drive");
    // Choosing vehicle 1 lowers gun_no, yet vehicle 5 is still owned after the reload below, so
    // ownership cannot be worked out from gun_no alone.
    EXPECT_EQ(stored("gun_no"), 1);
    EXPECT_EQ(GameManger::gun_no, 1);
    seconds(7.0);
    load_menu();
    tap("Canvas/main_panel/Play");
    step_to(5);
    EXPECT_TRUE(owned_look(5));
    ASSERT_TRUE(call(garage(), "buy_gun",
        engine::Arg { engine::Ref<engine::Object>(object(gun(5) + "/Locked/Buy/Price")) }));
    EXPECT_EQ(stored("coins"), 4000) << "an owned vehicle is never sold again";
    // The owned range ends at the highest vehicle bought, so 6 stays locked.
    step_to(6);
    EXPECT_TRUE(locked_look(6));
}

TEST_F(Garage, AdvertUnlockLeavesTheBalanceAlone)
{
    open_garage(2);
    step_to(4);
    // Takes no vehicle number: it unlocks and selects the one the carousel shows, here 4, whatever
    // the balance.
    ASSERT_TRUE(call(garage(), "rewardcar"));
    EXPECT_EQ(stored("coins"), 2);
    EXPECT_EQ(stored("gun_no"), 4);
    EXPECT_TRUE(owned_look(4));
}

TEST_F(Garage, ALabelThatIsNoNumberStopsThePurchase)
{
    open_garage(9000);
    step_to(3);
    // The 9000 coins would cover the price, so only the label can stop the sale. The whole text
    // must be a number: reading just the leading digits would charge 15 for "15 00" and 1 for
    // "1e3".
    for (const char* bad : { "1500 coins", "", "1e3", "15 00" }) {
        component<engine::ui::Text>(gun(3) + "/Locked/Buy/Price").text = bad;
        buy(3);
        EXPECT_EQ(stored("coins"), 9000) << bad;
        EXPECT_EQ(stored("gun_no"), 1) << bad;
    }
    component<engine::ui::Text>(gun(3) + "/Locked/Buy/Price").text = "1500";
    // The price is valid again, so now it is the unreadable coin label that stops the purchase,
    // even though payment comes from the store.
    component<engine::ui::Text>("Canvas/weapon_panel/Coins").text = "lots";
    buy(3);
    EXPECT_EQ(stored("coins"), 9000);
}

TEST_F(Garage, ALockedVehicleCannotBeConfirmed)
{
    open_garage(0);
    step_to(2);
    // Confirming is refused while the shown vehicle is locked: the stored choice stays 1 and the
    // garage stays open.
    ASSERT_TRUE(call(garage(), "Next_btn_pressed"));
    EXPECT_EQ(stored("gun_no"), 1);
    EXPECT_TRUE(shown("Canvas/weapon_panel"));
}

TEST_F(Garage, CoinLabelsShowTheirOwnValue)
{
    ASSERT_TRUE(store->set_int("coins", -40));
    load_menu();
    auto& label = component<game::show_value>("Canvas/main_panel/Coins");
    EXPECT_EQ(text_of("Canvas/main_panel/Coins"), "0") << "a negative balance shows 0";
    ASSERT_TRUE(store->set_int("coins", 100));
    // Adds 500 to the stored balance, 100 to 600; getcoinss below adds 1000, giving 1600, and the
    // label follows.
    ASSERT_TRUE(call(label, "getcoins"));
    EXPECT_EQ(stored("coins"), 600);
    ASSERT_TRUE(call(label, "getcoinss"));
    EXPECT_EQ(stored("coins"), 1600);
    EXPECT_EQ(text_of("Canvas/main_panel/Coins"), "1600");
    // Turns the same label into an airstrike counter; calculate_values then makes it show 20
    // instead of the coins.
    label.em_value = game::Values::Airstrike;
    ASSERT_TRUE(call(label, "calculate_values"));
    EXPECT_EQ(text_of("Canvas/main_panel/Coins"), "20");
    // A currency update must respect em_value, or this label would jump to the balance of 1600.
    ASSERT_TRUE(call(label, "UpdateCurrency"));
    EXPECT_EQ(text_of("Canvas/main_panel/Coins"), "20") << "an airstrike label keeps its counter";
}

} // namespace

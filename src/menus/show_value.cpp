/*
 * Keeps a text label in step with one stored number, the coin balance or the "airstrike" counter.
 * The label is filled when it becomes active and again whenever calculate_values runs. The reward
 * operations pay into the store first and then refresh, so the text comes from the store and not
 * from a running sum.
 */
#include "menus/show_value.h"

#include <string>

#include "gameplay/level_panels.h"
#include "platform/core/log.h"
#include "state/prefs.h"

namespace game {
namespace {
// The stored balance as a label shows it.
std::string coins_text(const engine::World& world)
{
    const int coins = prefs::get_int(world, "coins", 0);
    // Only the text is replaced by 0; the stored negative balance is left as it is.
    if (coins < 0) {
        engine::log::get("menus")->error("stored \"coins\" is {}; the label shows 0", coins);
        return "0";
    }
    return std::to_string(coins);
}
} // namespace

void show_value::reflect(engine::ClassBuilder<show_value>& c)
{
    c.enumeration("em_value", &show_value::em_value,
         { { "Coins", Values::Coins }, { "Airstrike", Values::Airstrike } })
        .field("text_value", &show_value::text_value)
        .field("totalCurrency", &show_value::totalCurrency)
        .operation("calculate_values", &show_value::calculate_values)
        .operation("UpdateCurrency", &show_value::UpdateCurrency)
        .operation("getcoins", &show_value::getcoins)
        .operation("getcoinss", &show_value::getcoinss)
        .operation("reward_complete", &show_value::reward_complete)
        .operation("reward_btn_pressed", &show_value::reward_btn_pressed)
        .static_field("instance", &show_value::instance);
}

void show_value::on_enable()
{
    instance = this;
    calculate_values();
}

void show_value::calculate_values()
{
    if (em_value == Values::Airstrike)
        text_value->set_text(std::to_string(prefs::get_int(world(), "airstrike")));
    else if (em_value == Values::Coins)
        text_value->set_text(coins_text(world()));
    else
        engine::log::get("menus")->info("nothing");
}

void show_value::UpdateCurrency()
{
    // This holds the raw stored balance, so with -20 stored it becomes -20 while a coin label
    // shows 0.
    totalCurrency = prefs::get_int(world(), "coins", 0);
    calculate_values();
}

void show_value::getcoins()
{
    // Paying comes before the refresh, which would otherwise show the old balance.
    level_panels::pay_reward(world(), 500);
    UpdateCurrency();
}

void show_value::getcoinss()
{
    level_panels::pay_reward(world(), 1000);
    UpdateCurrency();
}

void show_value::reward_complete()
{
    // An airstrike label is left alone, since a reward of coins does not change its counter.
    if (em_value == Values::Coins)
        text_value->set_text(coins_text(world()));
}

} // namespace game

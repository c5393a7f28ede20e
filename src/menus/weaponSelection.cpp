/*
 * Runs the garage screen, where the player steps through vehicles, buys or unlocks one and
 * confirms the one to drive. Showing, stepping and opening all end in show_vehicle, which sets
 * current_gun, and the buying, reward and confirm steps then act on that number. Balance and
 * ownership live in the stored preferences; labels and entry looks are refreshed from them after
 * each change. Confirming hides the garage, puts up the loading cover and opens the mode panel
 * after a delay.
 */
#include "menus/weaponSelection.h"

#include <charconv>
#include <optional>
#include <string>

#include "menus/gun.h"
#include "menus/mainManu.h"
#include "menus/menu_common.h"
#include "menus/show_value.h"
#include "platform/core/log.h"
#include "services/events_manager.h"
#include "state/GameManger.h"
#include "state/prefs.h"

namespace game {
namespace {
// Seconds the loading cover stays up between confirming a vehicle and the mode panel appearing.
constexpr float kCoverTime = 6.9f;

auto logger()
{
    return engine::log::get("menus");
}

// A label's whole text as a decimal integer; nothing else is one.
std::optional<int> decimal(const std::string& text)
{
    int v = 0;
    const char* end = text.data() + text.size();
    // from_chars skips no leading spaces and stops at the first character that is no digit, so
    // "1500" gives 1500, while "1,500" stops at the comma and is rejected by the p != end test
    // below. A number too large for int sets ec.
    auto [p, ec] = std::from_chars(text.data(), end, v);
    if (text.empty() || ec != std::errc() || p != end)
        return std::nullopt;
    return v;
}

// The number on a label, or nothing (logged) when it holds none.
std::optional<int> label_number(const engine::ui::Text* label, const char* what)
{
    if (!label) {
        logger()->error("weaponSelection: no {} label", what);
        return std::nullopt;
    }
    auto v = decimal(label->text);
    if (!v)
        logger()->error("weaponSelection: the {} label reads '{}', not a decimal integer", what, label->text);
    return v;
}
} // namespace

void weaponSelection::reflect(engine::ClassBuilder<weaponSelection>& c)
{
    c.field("guns", &weaponSelection::guns)
        .field("current_gun", &weaponSelection::current_gun)
        .field("temp", &weaponSelection::temp)
        .field("coins_text", &weaponSelection::coins_text)
        .field("nec_panel", &weaponSelection::nec_panel)
        .field("level_selection_panel", &weaponSelection::level_selection_panel)
        .field("players", &weaponSelection::players)
        .field("specsPanel", &weaponSelection::specsPanel)
        .field("playerParent", &weaponSelection::playerParent)
        .field("envirnmentParent", &weaponSelection::envirnmentParent)
        .field("spawnPoint", &weaponSelection::spawnPoint)
        .field("particle", &weaponSelection::particle)
        .field("Spark", &weaponSelection::Spark)
        .field("totalcharunlock", &weaponSelection::totalcharunlock)
        .operation("active_gun", &weaponSelection::active_gun)
        .operation("next_click", &weaponSelection::next_click)
        .operation("pre_click", &weaponSelection::pre_click)
        .operation("buy_gun", &weaponSelection::buy_gun)
        .operation("rewardcar", &weaponSelection::rewardcar)
        .operation("Next_btn_pressed", &weaponSelection::Next_btn_pressed)
        .operation("waitforloading", &weaponSelection::waitforloading)
        .operation("setValues", &weaponSelection::setValues)
        .operation("off_players", &weaponSelection::off_players)
        .operation("Particle_Play", &weaponSelection::Particle_Play)
        .operation("off_playerEnvirnmentParent", &weaponSelection::off_playerEnvirnmentParent)
        .operation("on_playerEnvirnmentParent", &weaponSelection::on_playerEnvirnmentParent)
        .static_field("instance", &weaponSelection::instance)
        .check_content([](const weaponSelection& w, std::vector<engine::ContentIssue>& out) {
            // Vehicle numbers start at 1 and index the list directly, so entry 0 is a placeholder
            // and a usable list has at least two entries.
            if (w.guns.size() < 2)
                out.push_back({ "guns", "needs entry 0 (unused) and at least one vehicle" });
            for (std::size_t i = 1; i < w.guns.size(); ++i) {
                // Each entry's position must equal its gun_no, because this class works by
                // position while the gun component carries its own number.
                const gun* g = w.guns[i] ? w.guns[i]->get_component<gun>() : nullptr;
                if (!g)
                    out.push_back({ "guns", fmt::format("entry {} carries no gun", i) });
                else if (g->gun_no != static_cast<int>(i))
                    out.push_back({ "guns", fmt::format("entry {} is gun_no {}", i, g->gun_no) });
            }
            // The three lists are read with the same vehicle number, so a shorter one would leave
            // some vehicles without a model or a specification panel.
            for (const auto& [name, list] :
                { std::pair { "players", &w.players }, std::pair { "specsPanel", &w.specsPanel } })
                if (list->size() != w.guns.size())
                    out.push_back(
                        { name, fmt::format("{} entries; guns has {}", list->size(), w.guns.size()) });
        });
}

void weaponSelection::on_enable()
{
    // Models are hidden first because show_vehicle switches on the chosen model without switching
    // off the others.
    off_players();
    active_gun();
    instance = this;
}

gun* weaponSelection::shown_entry() const
{
    // Gives null for a number outside 1 to vehicle_count() or for an empty slot, so callers test
    // the result before using the entry.
    if (current_gun < 1 || current_gun > vehicle_count() || !guns[current_gun])
        return nullptr;
    return guns[current_gun]->get_component<gun>();
}

void weaponSelection::show_vehicle(int n, float particle_delay)
{
    // current_gun and temp are set together, so the next step left or right starts from the
    // vehicle on screen.
    current_gun = n;
    temp = n;
    menu::show_entry(players, n, true);
    invoke("Particle_Play", particle_delay);
    menu::show_entry(specsPanel, n, true);
    // Every entry is visited, which turns off the others, while models and specification panels
    // are only switched on here and must be hidden by the caller.
    for (int i = 0; i < static_cast<int>(guns.size()); ++i)
        menu::show_entry(guns, i, i == n);
    // Every showing takes the look the store gives now.
    if (gun* g = shown_entry())
        g->active_panel();
}

void weaponSelection::active_gun()
{
    // A stored number that no longer fits the list is replaced for display only; the store keeps
    // its value until setValues writes a new one.
    int n = prefs::get_int(world(), "gun_no");
    if (n < 1 || n > vehicle_count()) {
        logger()->error(
            "stored \"gun_no\" {} is no vehicle (1 to {}); the garage shows vehicle 1", n, vehicle_count());
        n = 1;
    }
    show_vehicle(n, 0.4f);
}

void weaponSelection::next_click()
{
    off_players();
    menu::hide_all(guns);
    menu::hide_all(specsPanel);
    ++temp;
    // Wraps past the end: with 5 vehicles, stepping on from 5 makes temp 6 and then 1.
    if (temp > vehicle_count())
        temp = 1;
    show_vehicle(temp, 0.1f);
    menu::click(world());
}

void weaponSelection::pre_click()
{
    off_players();
    menu::hide_all(guns);
    menu::hide_all(specsPanel);
    // Wraps the other way: from vehicle 1 temp falls to 0 and becomes the last vehicle. Entry 0 is
    // therefore never the target while there are vehicles.
    --temp;
    if (temp <= 0)
        temp = vehicle_count();
    show_vehicle(temp, 0.1f);
    menu::click(world());
}

void weaponSelection::refresh_labels()
{
    // Labels are found by class across the world, so coin labels outside this panel follow the new
    // balance too.
    for (engine::Component* c : world().find_all(engine::registry().get<show_value>()))
        static_cast<show_value*>(c)->calculate_values();
}

void weaponSelection::buy_gun(engine::Ref<engine::Object> label)
{
    // Both labels are parsed before either result is tested, so a tap with two bad labels logs
    // both.
    const auto price = label_number(label ? label->get_component<engine::ui::Text>() : nullptr, "price");
    const auto shown = label_number(coins_text.get(), "coin");
    if (!price || !shown)
        return;
    gun* entry = shown_entry();
    if (!entry)
        return;
    if (entry->owned()) {
        // A second tap, or a look that was stale: nothing to pay for.
        entry->active_panel();
        return;
    }
    // The balance is read from the store, not from the label checked above, so a label that lags
    // behind cannot decide what the player can afford.
    const int coins = prefs::get_int(world(), "coins");
    if (coins < *price)
        return;
    // With 1200 coins and a price of 500 this stores 700. The earlier check guarantees the balance
    // covers the price.
    prefs::set_int(world(), "coins", coins - *price);
    // Ownership is a range, so gaining vehicle 4 with a range of 2 makes vehicle 3 owned as well.
    menu::own_guns(world(), current_gun);
    // A bought vehicle also becomes the one to drive. This runs before the event below, which
    // reads "gun_no" back from the store.
    setValues();
    entry->active_panel();
    refresh_labels();
    if (events_manager::instance)
        events_manager::instance->car_buy_event(prefs::get_int(world(), "gun_no"));
}

void weaponSelection::rewardcar()
{
    // The number itself is not used; an unreadable coin label only stops the unlock before
    // anything is written.
    if (!label_number(coins_text.get(), "coin"))
        return;
    if (prefs::get_int(world(), "coins") < 0) {
        logger()->error("stored \"coins\" is negative; the advert unlock does nothing");
        return;
    }
    gun* entry = shown_entry();
    if (!entry)
        return;
    // The same steps as a purchase without the charge: own, select, then refresh the entry and the
    // labels.
    menu::own_guns(world(), current_gun);
    setValues();
    entry->active_panel();
    refresh_labels();
    if (events_manager::instance)
        events_manager::instance->car_reward_event(prefs::get_int(world(), "gun_no"));
}

void weaponSelection::setValues()
{
    // The range owned so far stays owned when a lower vehicle becomes the one to drive.
    menu::own_guns(world(), menu::owned_guns(world()));
    // This must follow the raise above. With a range of 2, "gun_no" 5 and vehicle 3 chosen, the
    // range first becomes 5; writing 3 first would lose vehicles 4 and 5.
    prefs::set_int(world(), "gun_no", current_gun);
    // The static copy is reloaded from the store so both hold the same number.
    GameManger::gun_no = prefs::get_int(world(), "gun_no");
}

void weaponSelection::Next_btn_pressed()
{
    // Browsing may stop on a locked vehicle, so ownership is checked before anything is hidden or
    // stored.
    const gun* entry = shown_entry();
    if (!entry || !entry->owned()) {
        logger()->error("weaponSelection: vehicle {} is not owned and cannot be confirmed", current_gun);
        return;
    }
    off_playerEnvirnmentParent();
    setValues();
    object().set_active(false);
    menu::click(world());
    if (mainManu::instance)
        menu::show(mainManu::instance->newLoading, true);
    // This object is already inactive by now, so the step relies on invoke still delivering calls
    // to it.
    invoke("waitforloading", kCoverTime);
}

void weaponSelection::waitforloading()
{
    // The cover comes down and the mode panel goes up in one call, so there is no gap between
    // them.
    if (mainManu::instance) {
        menu::show(mainManu::instance->newLoading, false);
        menu::show(mainManu::instance->mode_Panel, true);
    }
    if (events_manager::instance)
        events_manager::instance->car_selected_event(prefs::get_int(world(), "gun_no"));
}

void weaponSelection::off_players()
{
    menu::hide_all(players);
}

void weaponSelection::Particle_Play()
{
    if (particle)
        particle->play();
    if (Spark)
        Spark->play();
}

void weaponSelection::off_playerEnvirnmentParent()
{
    menu::show(playerParent, false);
    menu::show(envirnmentParent, false);
}

void weaponSelection::on_playerEnvirnmentParent()
{
    menu::show(playerParent, true);
    menu::show(envirnmentParent, true);
}

} // namespace game

/*
 * Keeps the player's name and avatar index in preferences and draws the panel from them. Picking
 * an avatar stores it and moves only the button highlight; confirming a name stores it and redraws
 * the name together with the displayed avatar. A newly picked avatar therefore reaches the display
 * at the next UpdateAvater(), not at the pick itself.
 */
#include "menus/Profile.h"

#include "menus/menu_common.h"
#include "platform/core/log.h"
#include "platform/ui/input_field.h"
#include "state/prefs.h"

namespace game {

void Profile::reflect(engine::ClassBuilder<Profile>& c)
{
    c.field("PlayerName", &Profile::PlayerName)
        .field("userName", &Profile::userName)
        .field("SelectAvatarImage", &Profile::SelectAvatarImage)
        .field("DisplayAvatarImage", &Profile::DisplayAvatarImage)
        .field("SelectedGlowAvatarImage", &Profile::SelectedGlowAvatarImage)
        .field("DisplayText", &Profile::DisplayText)
        .field("pre_active", &Profile::pre_active)
        .field("menu", &Profile::menu)
        .operation("ChooseBtn_pressed", &Profile::ChooseBtn_pressed)
        .operation("SelectAvater", &Profile::SelectAvater)
        .operation("UpdateAvater", &Profile::UpdateAvater)
        .operation("UpdateAvatarGlow", &Profile::UpdateAvatarGlow)
        .operation("prev_panel", &Profile::prev_panel)
        .check_content([](const Profile& p, std::vector<engine::ContentIssue>& out) {
            // UpdateAvatarGlow() pairs the two lists by index, glow i standing in for button i.
            if (p.SelectedGlowAvatarImage.size() != p.SelectAvatarImage.size())
                out.push_back({ "SelectedGlowAvatarImage", "needs as many entries as SelectAvatarImage" });
            // ChooseBtn_pressed() uses the field without a test, so both the object and its
            // component are required.
            if (!p.userName || !p.userName->get_component<engine::ui::InputField>())
                out.push_back({ "userName", "needs an object with an InputField" });
        });
}

void Profile::on_start()
{
    menu::hide_all(SelectedGlowAvatarImage);
    UpdateAvater();
    UpdateAvatarGlow();
}

void Profile::UpdateAvater()
{
    DisplayText->set_text(prefs::get_text(world(), "username"));
    // Only the entry whose index equals the stored number is shown; a number outside the list
    // hides them all.
    const int chosen = prefs::get_int(world(), "setavater");
    for (std::size_t i = 0; i < DisplayAvatarImage.size(); ++i)
        menu::show(DisplayAvatarImage[i], static_cast<int>(i) == chosen);
}

void Profile::UpdateAvatarGlow()
{
    const int chosen = prefs::get_int(world(), "setavater");
    for (std::size_t i = 0; i < SelectedGlowAvatarImage.size(); ++i) {
        // Button and glow exclude each other: with avatar 2 stored, button 2 is hidden and glow 2
        // shown, and the other pairs are the reverse.
        const bool glow = static_cast<int>(i) == chosen;
        menu::show_entry(SelectAvatarImage, static_cast<int>(i), !glow);
        menu::show(SelectedGlowAvatarImage[i], glow);
    }
}

void Profile::SelectAvater(int index)
{
    prefs::set_int(world(), "setavater", index);
    UpdateAvatarGlow();
}

void Profile::ChooseBtn_pressed()
{
    // Stored as entered: the field already keeps control characters out and
    // cuts the name at its own length limit.
    PlayerName = userName->get_component<engine::ui::InputField>()->get_text();
    // Must come before UpdateAvater(), which reads the name back from the preferences and not from
    // PlayerName.
    prefs::set_text(world(), "username", PlayerName);
    UpdateAvater();
    prefs::set_int(world(), "openusername_Panel", 1);
    menu::show(menu, true);
}

} // namespace game

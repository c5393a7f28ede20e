// src/menus/Profile.h
#pragma once

#include <string>

#include "platform/core/behaviour.h"
#include "platform/ui/text.h"

namespace game {

// The player's name and avatar: the name entry's text stored as entered
// ("username"), the avatar index stored at once ("setavater"), both shown
// on the panel.
class Profile final : public engine::Behaviour {
public:
    std::string PlayerName;
    engine::Ref<engine::Object> userName; // carries the InputField
    engine::List<engine::Ref<engine::Object>> SelectAvatarImage; // plain buttons by avatar index
    engine::List<engine::Ref<engine::Object>> DisplayAvatarImage; // the current avatar, one shown
    engine::List<engine::Ref<engine::Object>> SelectedGlowAvatarImage; // glowing buttons
    engine::Ref<engine::ui::Text> DisplayText;
    engine::Ref<engine::Object> pre_active;
    engine::Ref<engine::Object> menu; // shown when a name is confirmed

    void ChooseBtn_pressed();
    void SelectAvater(int index);
    void UpdateAvater();
    void UpdateAvatarGlow();
    void prev_panel(engine::Ref<engine::Object> o) { pre_active = o; }

    static void reflect(engine::ClassBuilder<Profile>& c);

private:
    void on_start() override;
};

} // namespace game

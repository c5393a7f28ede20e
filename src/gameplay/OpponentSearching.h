// src/gameplay/OpponentSearching.h
#pragma once

#include <string>

#include "platform/audio/audio_components.h"
#include "platform/core/behaviour.h"
#include "platform/core/routine.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace game {

// The opponent screen: cycles avatars while it "searches", then presents an
// opponent drawn anew for each race against the player's stored name and
// avatar, and hands over to the race controller (game time: 4.5 s to the
// opponent, 0.7 s more to the versus badge, 2 s more to the track).
class OpponentSearching final : public engine::Behaviour {
public:
    engine::Ref<engine::audio::AudioSource> searchingAudio;
    engine::Ref<engine::audio::AudioSource> selectedAudio;
    engine::Ref<engine::ui::Image> Versus;
    engine::Ref<engine::Object> contant; // the cycling avatars, with an Animator
    engine::List<engine::Ref<engine::ui::Image>> PlayerAvatar;
    engine::List<engine::Ref<engine::ui::Image>> AIAvatar;
    engine::List<std::string> AINames; // entry i names AIAvatar entry i
    engine::Ref<engine::ui::Text> PlayerName;
    engine::Ref<engine::ui::Text> AINameDisplay;
    int index = 0; // the opponent of this race

    static void reflect(engine::ClassBuilder<OpponentSearching>& c);

private:
    void on_start() override;
    engine::Routine searching();
};

} // namespace game

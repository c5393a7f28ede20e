// src/services/sharesocial.h
#pragma once

#include <string>

#include "platform/core/behaviour.h"
#include "platform/core/routine.h"
#include "platform/ui/button.h"

namespace game {

// The share button: sends the challenge text through the system's share
// and takes no second press until the game has the focus again.
class sharesocial final : public engine::Behaviour {
public:
    engine::Ref<engine::ui::Button> shareButton;
    // The texts of the share, set in content.
    std::string subject;
    std::string message;
    std::string link; // the game's page, ends the message
    std::string title; // the share sheet's title

    void ShareText();

    static void reflect(engine::ClassBuilder<sharesocial>& c);

private:
    void on_start() override;
    void on_focus(bool focused) override { isFocus = focused; }
    engine::Routine share_routine();

    // The game has the focus: a player who never left it can share again.
    bool isFocus = true;
    bool isProcessing = false;
};

} // namespace game

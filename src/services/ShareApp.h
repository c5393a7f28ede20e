// src/services/ShareApp.h
#pragma once

#include <string>

#include "platform/core/behaviour.h"

namespace game {

// A plain share button: the click, then `body` with `subject` to the
// system's share, at every press.
class ShareApp final : public engine::Behaviour {
public:
    std::string subject;
    std::string body;

    void shareText();

    static void reflect(engine::ClassBuilder<ShareApp>& c);
};

} // namespace game

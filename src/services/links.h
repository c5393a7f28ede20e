// src/services/links.h
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "platform/core/world.h"

namespace game::links {

// Every link the game opens goes through the operating-system service, which
// opens only http, https and the two store schemes, as one argument. A link
// it refuses (or a game without the service) is logged and the player is told
// that the page could not be opened; the game goes on. True when opened.
bool open(engine::World& world, std::string_view url);

// Hands a text to the system's share (the sheet, or the clipboard with a
// note); logged and skipped without the service.
void share(engine::World& world, std::string text, std::map<std::string, std::string> fields);

// Sends "Click" to the main camera's object, whose click player plays it.
void click(const engine::World& world);

} // namespace game::links

/*
 * Writes GameStarter's level number into the text once, at the start.
 */
#include "gameplay/ShowLevelNo.h"

#include <fmt/format.h>

#include "gameplay/GameStarter.h"

namespace game {

void ShowLevelNo::on_start()
{
    levelno->set_text(fmt::format("Level {}", GameStarter::instance->level_no));
}

} // namespace game

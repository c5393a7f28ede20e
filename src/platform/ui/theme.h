// src/platform/ui/theme.h
#pragma once

#include <glm/vec4.hpp>

namespace engine::ui::theme {

// The UI's palette, for what the engine draws itself (the advert card, the
// notice). Content uses the same colours through the templates in
// content/templates/ui; docs/art.md lists them.
constexpr glm::vec4 rgb(unsigned hex, float alpha = 1.0f)
{
    return { static_cast<float>((hex >> 16) & 0xFF) / 255.0f, static_cast<float>((hex >> 8) & 0xFF) / 255.0f,
        static_cast<float>(hex & 0xFF) / 255.0f, alpha };
}

inline constexpr glm::vec4 kNavy = rgb(0x14213d); // backgrounds, HUD backings, text on cards
inline constexpr glm::vec4 kCard = rgb(0xfbf7ef); // cards and dialogs
inline constexpr glm::vec4 kOrange = rgb(0xfca311); // the game's name, highlights
inline constexpr glm::vec4 kTeal = rgb(0x2a9d8f); // the main button
inline constexpr glm::vec4 kYellow = rgb(0xffd166); // messages, the "Ad" mark
inline constexpr glm::vec4 kCoral = rgb(0xe76f51); // values on cards
inline constexpr glm::vec4 kMist = rgb(0xc9d1e0); // quiet text on navy
inline constexpr glm::vec4 kWhite = rgb(0xffffff);

} // namespace engine::ui::theme

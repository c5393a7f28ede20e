// src/platform/render/ui_icons.h
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace engine::render {

// The UI's icons by name, in the order of their cells in the UI atlas
// (ui_atlas.h). Content names them (the Icon widget), so a name is checked
// when a scene loads; UiRect::icon holds the index.
inline constexpr std::array<std::string_view, 27> kIconNames {
    "arrow_left",
    "arrow_right",
    "arrow_up",
    "accelerator",
    "brake",
    "pause",
    "play",
    "home",
    "retry",
    "next",
    "coin",
    "lock",
    "star",
    "sound",
    "sound_off",
    "music",
    "settings",
    "garage",
    "clock",
    "close",
    "speedometer",
    "bus",
    "car",
    "flag",
    "check",
    "snowflake",
    "camera",
};

inline std::optional<int> icon_index(std::string_view name)
{
    for (std::size_t i = 0; i < kIconNames.size(); ++i)
        if (kIconNames[i] == name)
            return static_cast<int>(i);
    return std::nullopt;
}

} // namespace engine::render

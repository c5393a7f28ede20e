// src/platform/store/data_dir.h
#pragma once

#include <filesystem>
#include <optional>

#include "platform/json/result.h"

namespace engine::store {

// Where the player's data lives: the --data-dir value if given, else
// $DRIVINGACADEMY_DATA_DIR, else $XDG_DATA_HOME/drivingacademy (only if
// absolute, as the XDG base directory rules say), else
// $HOME/.local/share/drivingacademy; with no HOME either, ./drivingacademy.
// Empty values count as unset.
std::filesystem::path resolve_data_dir(std::optional<std::filesystem::path> cli_override);

// Creates the directory (and its parents) and checks it is a writable
// directory; the error names the path and the reason.
Result<void> ensure_dir(const std::filesystem::path& dir);

// The progress store's file inside a data directory.
inline std::filesystem::path progress_file(const std::filesystem::path& data_dir)
{
    return data_dir / "progress.db";
}

} // namespace engine::store

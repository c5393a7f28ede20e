// tests/support/content_files.h
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/content/scene_loader.h"

namespace game_test {

// Writes `files` (a path in the content folder to its text) into a fresh
// folder under the test's temp dir, validates that folder as `drivingacademy
// validate` does and removes it: the errors, one line each. A folder the
// library cannot open gives that one message.
inline std::vector<std::string> validate_files(
    std::string_view folder, const std::map<std::string, std::string>& files)
{
    const auto dir = std::filesystem::path(::testing::TempDir()) / folder;
    std::filesystem::remove_all(dir);
    for (const auto& [name, text] : files) {
        std::filesystem::create_directories((dir / name).parent_path());
        std::ofstream(dir / name) << text;
    }
    auto lib = engine::content::ContentLibrary::open(dir);
    std::vector<std::string> errors
        = lib ? lib->validate_all() : std::vector<std::string> { lib.error().message };
    std::filesystem::remove_all(dir);
    return errors;
}

} // namespace game_test

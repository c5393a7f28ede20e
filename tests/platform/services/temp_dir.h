/*
 * Gives each test a directory named after its suite and test, emptied on construction and deleted
 * on destruction. Two objects alive in one test would share the same path.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace engine::services::testing {

// A fresh directory per test, removed afterwards.
struct TempDir {
    std::filesystem::path path;

    TempDir()
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("services_") + info->test_suite_name() + "_" + info->name();
        // Parameterized names contain slashes, as in Table/RemoteConfigTest; left in, they would
        // make nested directories.
        for (char& c : name)
            if (c == '/')
                c = '_';
        path = std::filesystem::path(::testing::TempDir()) / name;
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempDir()
    {
        // With an error_code a failed removal does not throw, which in a destructor would end the
        // process.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
};

} // namespace engine::services::testing

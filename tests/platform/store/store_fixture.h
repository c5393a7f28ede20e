// tests/platform/store/store_fixture.h
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/log.h"

namespace engine::store::testing {

namespace fs = std::filesystem;

// A fresh directory per test, removed afterwards (permissions restored
// first, so a test that made it read-only still cleans up).
class TempDir {
public:
    TempDir()
    {
        // mkdtemp overwrites the trailing XXXXXX in place, so the template has to be a writable
        // string that ends in those six characters.
        std::string tmpl = (fs::temp_directory_path() / "store_test_XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        m_path = tmpl;
    }
    ~TempDir()
    {
        // With an error_code the filesystem calls report failures instead of throwing, which a
        // destructor must not do. Each entry gets its owner bits before the increment that
        // descends into it, so a locked subdirectory is opened up before it is read.
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(m_path, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(m_path, ec);
    }
    // A copy would remove the same directory a second time, possibly while the other still uses
    // it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

inline std::string read_bytes(const fs::path& file)
{
    // A file that cannot be opened reads as an empty string, the same as an empty file.
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void write_bytes(const fs::path& file, const std::string& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Files in dir whose name ends with suffix.
inline std::vector<fs::path> files_ending(const fs::path& dir, const std::string& suffix)
{
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        // The size test comes first because the subtraction is unsigned and would wrap for a name
        // shorter than the suffix.
        if (name.size() >= suffix.size()
            && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            out.push_back(e.path());
    }
    return out;
}

// Warning lines of the store's logger since seq.
inline std::vector<std::string> store_warnings_since(std::uint64_t seq)
{
    std::vector<std::string> out;
    for (const auto& l : engine::log::lines_since(seq))
        if (l.module == "store" && l.level == "warning")
            out.push_back(l.text);
    return out;
}

} // namespace engine::store::testing

/*
 * Checks how the data directory is chosen and created. The table test sets three environment
 * variables per row and expects the first usable source to win: command line, the application's
 * own variable, XDG_DATA_HOME, HOME, then a relative fallback. The fixture saves and restores the
 * variables, since they belong to the whole process and would leak into later tests. The last test
 * covers ensure_dir on a real directory tree.
 */
#include "platform/store/data_dir.h"

#include <cstdlib>
#include <optional>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "store_fixture.h"

namespace engine::store {
namespace {

namespace fs = std::filesystem;

struct DirCase {
    const char* name;
    const char* cli; // nullptr: no --data-dir
    const char* app; // DRIVINGACADEMY_DATA_DIR; nullptr: unset
    const char* xdg; // XDG_DATA_HOME
    const char* home; // HOME
    const char* expected;

    friend void PrintTo(const DirCase& c, std::ostream* os) { *os << c.name; }
};

// Sets the three variables for one case and puts them back afterwards.
class DataDirTest : public ::testing::TestWithParam<DirCase> {
protected:
    static constexpr const char* names[] = { "DRIVINGACADEMY_DATA_DIR", "XDG_DATA_HOME", "HOME" };

    void SetUp() override
    {
        for (const char* n : names) {
            const char* v = std::getenv(n);
            // The value is copied because setenv may invalidate the pointer from getenv. The
            // optional keeps an unset variable apart from an empty one, so that TearDown can
            // restore either state. Entries line up with `names` by index.
            m_saved.push_back(v ? std::optional<std::string>(v) : std::nullopt);
        }
    }
    void TearDown() override
    {
        for (std::size_t i = 0; i < m_saved.size(); ++i)
            set(names[i], m_saved[i] ? m_saved[i]->c_str() : nullptr);
    }
    static void set(const char* name, const char* value)
    {
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }

private:
    std::vector<std::optional<std::string>> m_saved;
};

TEST_P(DataDirTest, Resolves)
{
    const DirCase& c = GetParam();
    set("DRIVINGACADEMY_DATA_DIR", c.app);
    set("XDG_DATA_HOME", c.xdg);
    set("HOME", c.home);
    // An empty string becomes an optional holding an empty path, not nullopt, so the
    // empty_cli_is_no_cli row tests that resolve_data_dir itself skips it.
    const auto cli = c.cli ? std::optional<fs::path>(c.cli) : std::nullopt;
    EXPECT_EQ(resolve_data_dir(cli), fs::path(c.expected));
}

// The command line and the application's variable are used as given, while the XDG and HOME
// results get a subdirectory appended: "/x" becomes "/x/drivingacademy".
INSTANTIATE_TEST_SUITE_P(Table, DataDirTest,
    ::testing::Values(DirCase { "cli_wins", "/c", "/a", "/x", "/h", "/c" },
        DirCase { "empty_cli_is_no_cli", "", "/a", "/x", "/h", "/a" },
        DirCase { "app_env_over_xdg", nullptr, "/a", "/x", "/h", "/a" },
        DirCase { "xdg", nullptr, nullptr, "/x", "/h", "/x/drivingacademy" },
        DirCase { "relative_xdg_ignored", nullptr, nullptr, "x/rel", "/h", "/h/.local/share/drivingacademy" },
        DirCase { "empty_values_are_unset", nullptr, "", "", "/h", "/h/.local/share/drivingacademy" },
        DirCase { "home", nullptr, nullptr, nullptr, "/h", "/h/.local/share/drivingacademy" },
        DirCase { "nothing_set", nullptr, nullptr, nullptr, nullptr, "drivingacademy" }),
    [](const auto& row) { return std::string(row.param.name); });

TEST(EnsureDir, CreatesParentsOrNamesWhyNot)
{
    testing::TempDir dir;
    const fs::path nested = dir.path() / "a" / "b";
    ASSERT_TRUE(ensure_dir(nested));
    EXPECT_TRUE(fs::is_directory(nested));
    EXPECT_TRUE(ensure_dir(nested)); // already there

    testing::write_bytes(dir.path() / "file", "x");
    // A regular file stands where a parent directory is needed, so creation fails and the message
    // has to name the full requested path.
    auto blocked = ensure_dir(dir.path() / "file" / "sub");
    ASSERT_FALSE(blocked);
    EXPECT_THAT(blocked.error().message, ::testing::HasSubstr((dir.path() / "file" / "sub").string()));
    auto not_dir = ensure_dir(dir.path() / "file");
    ASSERT_FALSE(not_dir);
    EXPECT_THAT(not_dir.error().message, ::testing::HasSubstr("not a directory"));
}

} // namespace
} // namespace engine::store

/*
 * Feeds RemoteConfig up to three JSON files, defaults, override and command line, and checks that
 * later layers win key by key while an unusable one is skipped. The table test writes the files,
 * fetches once, reads the key `a` and looks for the expected log line. Log checks take the current
 * sequence number first and count matching lines after it, so output from earlier tests does not
 * matter. Two more tests cover reads around a fetch and the shipped defaults.
 */
#include "platform/services/remote_config.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/core/log.h"
#include "temp_dir.h"

namespace engine::services {
namespace {

int count_lines(std::uint64_t since, std::string_view text)
{
    int n = 0;
    for (const auto& line : log::lines_since(since))
        if (line.text.find(text) != std::string::npos)
            ++n;
    return n;
}

// A file's text in a row: nullptr means no path given, `absent` a path to a
// file that does not exist.
constexpr const char* absent = "<absent>";

struct Case {
    const char* name;
    const char* defaults;
    const char* override_file;
    const char* cli;
    bool a; // what get_bool("a") reads
    const char* logged; // a line that must appear once, or nullptr

    friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

class RemoteConfigTest : public ::testing::TestWithParam<Case> {
protected:
    // Turns a table cell into a path for fetch. A null text gives an empty path, so that layer is
    // not used; `absent` gives a path without creating the file. The comparison goes through
    // string_view so that it compares characters, not pointers.
    std::filesystem::path file(const char* name, const char* text)
    {
        if (!text)
            return {};
        const auto path = dir.path / name;
        // The temporary stream closes at the end of its statement, so the text is written out
        // before fetch reads the file.
        if (std::string_view(text) != absent)
            std::ofstream(path) << text;
        return path;
    }

    testing::TempDir dir;
};

TEST_P(RemoteConfigTest, FilesLayerAndBadOnesAreSkipped)
{
    const auto& c = GetParam();
    const auto since = log::last_seq();
    RemoteConfig config;
    config.fetch(
        file("defaults.json", c.defaults), file("override.json", c.override_file), file("cli.json", c.cli));
    EXPECT_TRUE(config.fetched());
    EXPECT_EQ(config.get_bool("a"), c.a);
    if (c.logged) {
        EXPECT_EQ(count_lines(since, c.logged), 1) << c.logged;
    }
}

// A layer replaces a value whatever its type: in text_overrides_true_as_false the text "true"
// hides the default true, and get_bool reads false instead of going back to the lower layer.
INSTANTIATE_TEST_SUITE_P(Table, RemoteConfigTest,
    ::testing::Values(Case { "from_defaults", R"({"a": true, "b": false})", nullptr, nullptr, true, nullptr },
        Case { "override_wins", R"({"a": true})", R"({"a": false})", nullptr, false, nullptr },
        Case { "cli_wins", R"({"a": false})", R"({"a": false})", R"({"a": true})", true, nullptr },
        Case { "override_keeps_other_keys", R"({"a": true})", R"({"b": false})", nullptr, true, nullptr },
        Case { "missing_cli_file", R"({"a": true})", nullptr, absent, true, "cli.json not found" },
        Case { "missing_override_is_normal", R"({"a": true})", absent, nullptr, true, "no override at" },
        Case { "malformed_override", R"({"a": true})", R"({"a": fal)", nullptr, true, "override.json" },
        Case { "not_an_object", R"({"a": true})", nullptr, "[false]", true, "cli.json holds list" },
        Case { "malformed_defaults_others_apply", "{", R"({"a": true})", nullptr, true, "defaults.json" },
        Case { "number_reads_false", R"({"a": 1})", nullptr, nullptr, false, "'a' is integer" },
        Case { "text_overrides_true_as_false", R"({"a": true})", R"({"a": "true"})", nullptr, false,
            "'a' is text" },
        Case { "missing_key", R"({"b": true})", nullptr, nullptr, false, "no value for 'a'" },
        Case { "no_files", nullptr, nullptr, nullptr, false, "no value for 'a'" }),
    [](const auto& row) { return std::string(row.param.name); });

TEST(RemoteConfig, UnknownKeyIsLoggedOncePerKey)
{
    const auto since = log::last_seq();
    RemoteConfig config;
    EXPECT_FALSE(config.get_bool("early"));
    EXPECT_FALSE(config.get_bool("early"));
    EXPECT_EQ(count_lines(since, "'early' read before the fetch"), 1);

    config.set("early", true);
    EXPECT_TRUE(config.get_bool("early"));
    config.fetch({}, {}, {}); // a fetch replaces values set before it
    EXPECT_FALSE(config.get_bool("early"));
    EXPECT_FALSE(config.get_bool("early"));
    // Two reads after the fetch add one line, even though the same key was already reported before
    // the fetch.
    EXPECT_EQ(count_lines(since, "no value for 'early'"), 1);
}

TEST(RemoteConfig, ShippedDefaultsParse)
{
    const auto since = log::last_seq();
    RemoteConfig config;
    config.fetch(std::filesystem::path(DA_CONTENT_DIR) / "remote_config.json", {}, {});
    // No logged line may name the file, so a parse complaint about it fails the test.
    EXPECT_EQ(count_lines(since, "remote_config.json"), 0);
}

} // namespace
} // namespace engine::services

/*
 * Runs a table of URLs through open_link on a fresh OperatingSystem built with false, so an
 * accepted link is recorded but not launched. Each row is judged twice: by the return value and by
 * the single record that the call leaves behind, which exists for refused links as well. A
 * separate test walks through share, toast, quit and focus in order, reading the recorded history
 * along the way.
 */
#include "platform/services/operating_system.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace engine::services {
namespace {

using ::testing::HasSubstr;

struct LinkCase {
    const char* name;
    std::string url;
    const char* refusal; // part of the reason, or nullptr when accepted

    friend void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }
};

class LinkTest : public ::testing::TestWithParam<LinkCase> { };

TEST_P(LinkTest, OnlySafeLinksAreAccepted)
{
    const auto& c = GetParam();
    OperatingSystem os(false);
    EXPECT_EQ(os.open_link(c.url), c.refusal == nullptr);
    // A refusal is recorded too, so the count is 1 for every row. The assertion ends the test here
    // on failure, because front() on an empty container is undefined.
    ASSERT_EQ(os.links().size(), 1u);
    const auto& record = os.links().front();
    EXPECT_EQ(record.url, c.url);
    EXPECT_EQ(record.opened, c.refusal == nullptr);
    // Accepted rows carry a reason as well: with launching switched off it says "record only",
    // even though `opened` is true.
    EXPECT_THAT(record.reason, HasSubstr(c.refusal ? c.refusal : "record only"));
}

// The length limit is tested on both sides: the fixed prefix has 14 characters, so 2048 - 14
// letters make exactly 2048 and pass, while one more makes 2049 and is refused. The NUL row gives
// its length, 17, because a string built from the bare literal would end at the NUL and never test
// it. Row names become test names, so they must be unique and hold just letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, LinkTest,
    ::testing::Values(LinkCase { "http", "http://example.com/game", nullptr },
        LinkCase { "https_with_query", "https://example.com/p?id=com.example.game#top", nullptr },
        LinkCase { "upper_case_scheme", "HTTPS://EXAMPLE.COM", nullptr },
        LinkCase { "android_store", "market://details?id=com.example.game", nullptr },
        LinkCase { "ios_store", "itms-apps://itunes.example.com/app/id123", nullptr },
        LinkCase { "longest_allowed", "https://x.com/" + std::string(2048 - 14, 'a'), nullptr },
        LinkCase { "too_long", "https://x.com/" + std::string(2049 - 14, 'a'), "longer than 2048" },
        LinkCase { "file", "file:///etc/passwd", "scheme 'file'" },
        LinkCase { "javascript", "javascript:alert(1)", "scheme 'javascript'" },
        LinkCase { "scheme_lookalike", "httpsx://example.com", "scheme 'httpsx'" },
        // One argument, never a shell: what a query string carries is fine.
        LinkCase { "query_string", "https://x.com/s?a=1&b=2;c=$d+e,f!*'(g)@h~", nullptr },
        LinkCase {
            "store_query", "market://details?id=com.example.game&referrer=utm_source%3Dshare", nullptr },
        LinkCase { "shell_text_is_just_text", "https://x.com/a;rm", nullptr },
        LinkCase { "space", "https://x.com/a b", "space" },
        LinkCase { "backtick", "https://x.com/`id`", "'`' must be percent-encoded" },
        LinkCase { "pipe", "https://x.com/a|b", "'|' must be percent-encoded" },
        LinkCase { "double_quote", "https://x.com/a\"b", "must be percent-encoded" },
        LinkCase { "angle", "https://x.com/<b>", "'<' must be percent-encoded" },
        LinkCase { "brace", "https://x.com/{b}", "'{' must be percent-encoded" },
        LinkCase { "backslash", "https://x.com/a\\b", "must be percent-encoded" },
        LinkCase { "newline", "https://x.com/a\nb", "control character 0x0a" },
        LinkCase { "nul", std::string("https://x.com/a\0b", 17), "control character 0x00" },
        LinkCase { "non_ascii", "https://x.com/\xc3\xa9", "non-ASCII" }, LinkCase { "empty", "", "empty" },
        LinkCase { "no_scheme", "www.example.com", "no scheme" },
        LinkCase { "option_lookalike", "--help", "no scheme" },
        LinkCase { "no_host", "https:///path", "no host" }),
    [](const auto& row) { return std::string(row.param.name); });

TEST(OperatingSystem, SharesQuitAndFocusAreRecorded)
{
    OperatingSystem os(false);
    EXPECT_TRUE(os.toast().empty());
    os.share("I passed level 3!", { { "subject", "Driving" } });
    ASSERT_EQ(os.shares().size(), 1u);
    EXPECT_EQ(os.shares()[0].text, "I passed level 3!");
    EXPECT_EQ(os.shares()[0].fields.at("subject"), "Driving");
    EXPECT_FALSE(os.shares()[0].copied) << "no window, no clipboard";
    EXPECT_FALSE(os.toast().empty());
    os.clear_toast();
    EXPECT_TRUE(os.toast().empty());

    EXPECT_FALSE(os.quit_requested());
    os.request_quit();
    // Requests are counted, not collapsed: the second one raises the count to 2.
    os.request_quit();
    EXPECT_EQ(os.quit_requests(), 2);

    os.focus_changed(false);
    os.focus_changed(true);
    EXPECT_EQ(os.focus_changes(), (std::vector<bool> { false, true }));
}

} // namespace
} // namespace engine::services

/*
 * Checks that events reach an SQLite file with their session and time, outlast a file that cannot
 * be written, and come back through read_events and analytics_report. The first tests write
 * through Analytics; the report test fills its table with plain SQL, so it pins the stored layout
 * independently of the writer. Log lines are counted from a sequence number taken before the
 * Analytics object exists, which keeps out lines from earlier tests. The last table feeds files
 * without usable events to both readers and checks that reading leaves the directory as it was.
 */
#include "platform/services/analytics.h"

#include <algorithm>
#include <cstdio>
#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sqlite3.h>

#include "platform/core/log.h"
#include "temp_dir.h"

namespace engine::services {
namespace {

using ::testing::HasSubstr;

// Counts lines logged after since whose level matches exactly and whose text contains the given
// part. Take since before the action under test.
int count_lines(std::uint64_t since, std::string_view level, std::string_view text)
{
    int n = 0;
    for (const auto& line : log::lines_since(since))
        if (line.level == level && line.text.find(text) != std::string::npos)
            ++n;
    return n;
}

TEST(Analytics, EventsAreStoredWithTimeAndSessionAndReadBack)
{
    testing::TempDir dir;
    const auto db = dir.path / "progress.db";
    {
        Analytics analytics(db, "session-one");
        analytics.log_event("app_start");
        analytics.update(1.5);
        // A negative step must not turn the clock back: the next two events are expected at 1.5.
        analytics.update(-3.0); // ignored
        analytics.log_event("level_up", "level", 3);
        // The quote and the backslash in the key have to survive being stored as text and read
        // back.
        analytics.log_custom("GamePlay", { { "M2", 4 }, { "we\"ird\\key", -7 } });
        analytics.log_event(""); // dropped
        EXPECT_EQ(analytics.events().size(), 3u);
        EXPECT_EQ(analytics.unsaved(), 0u);
    }
    // The temporary is destroyed at the end of this statement, so its event must be in the file by
    // then.
    Analytics(db, "session-two").log_event("app_start");

    // Times count from the creation of each Analytics object, which is why the second session
    // starts at 0.0 again.
    const std::vector<AnalyticsEvent> want
        = { { "app_start", {}, 0.0 }, { "level_up", { { "level", 3 } }, 1.5 },
              { "GamePlay", { { "M2", 4 }, { "we\"ird\\key", -7 } }, 1.5 }, { "app_start", {}, 0.0 } };
    const auto stored = read_events(db);
    ASSERT_TRUE(stored) << stored.error().message;
    // Fatal, because the loop indexes the stored events by the length of want.
    ASSERT_EQ(stored->size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ((*stored)[i].event, want[i]) << "event " << i;
        EXPECT_EQ((*stored)[i].session, i < 3 ? "session-one" : "session-two");
    }
}

TEST(Analytics, UnwritableDatabaseLogsOnceKeepsEventsAndRecovers)
{
    testing::TempDir dir;
    const auto db = dir.path / "not_yet" / "progress.db"; // its directory is missing
    const auto since = log::last_seq();
    Analytics analytics(db, "s");
    for (int i = 0; i < 3; ++i)
        analytics.log_event("level_up", "level", i);

    // Three events fail to be written but only the first failure is logged, so a lasting fault
    // does not flood the log.
    EXPECT_EQ(count_lines(since, "warning", "analytics:"), 1);
    EXPECT_EQ(analytics.events().size(), 3u);
    EXPECT_EQ(analytics.unsaved(), 3u);

    // No call tells the object that the directory now exists; the next log_event has to try the
    // database again by itself.
    std::filesystem::create_directories(db.parent_path());
    analytics.log_event("GamePlay");
    // A second event after recovery shows that the "writing to" line is logged once and not per
    // event.
    analytics.log_event("GamePlay");
    EXPECT_EQ(count_lines(since, "warning", "analytics:"), 1);
    EXPECT_EQ(count_lines(since, "info", "writing to"), 1);
    EXPECT_EQ(analytics.unsaved(), 0u);
    const auto stored = read_events(db);
    ASSERT_TRUE(stored) << stored.error().message;
    // Three held back plus two logged after the directory appeared.
    EXPECT_EQ(stored->size(), 5u) << "held-back events are written on recovery";
}

TEST(Analytics, FileThatIsNotADatabaseIsSurvived)
{
    testing::TempDir dir;
    const auto db = dir.path / "progress.db";
    {
        // SQLite does not check the header when it opens a file, so content like this is rejected
        // only when a statement first reads it. The writer must cope with a failure at that later
        // point too.
        std::FILE* f = std::fopen(db.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        const char junk[] = "this is not an sqlite database, just text long enough to have a header";
        std::fwrite(junk, 1, sizeof junk, f);
        std::fclose(f);
    }
    const auto since = log::last_seq();
    Analytics analytics(db, "s");
    analytics.log_event("a");
    analytics.log_event("b");
    EXPECT_EQ(count_lines(since, "warning", "analytics:"), 1);
    EXPECT_EQ(analytics.events().size(), 2u);
    EXPECT_FALSE(read_events(db));
}

TEST(Analytics, MemoryOnlyWithoutADatabase)
{
    Analytics analytics({}, "s");
    analytics.log_event("a");
    EXPECT_EQ(analytics.events().size(), 1u);
    // Zero although nothing was written: without a database no event is waiting to be saved.
    EXPECT_EQ(analytics.unsaved(), 0u);
}

// A database as older sessions of the game left it.
void write_fixture(const std::filesystem::path& file)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // The kv table shares the file with the events, and the report must not be disturbed by it.
    std::string sql = R"(
        CREATE TABLE analytics_events (id INTEGER PRIMARY KEY AUTOINCREMENT, session TEXT NOT NULL,
            real_time REAL NOT NULL, name TEXT NOT NULL, params TEXT NOT NULL DEFAULT '{}');
        CREATE TABLE kv (key TEXT PRIMARY KEY, value); -- the store's table, not ours
    )";
    // A funnel row needs a one-word mode, a level number and one of start, pause, complete or
    // fail. The names that miss this in one part (restart, x for the number, no mode, a two-word
    // mode) must land under other events. zen has the right shape without being a known mode, so
    // it gets a funnel after the known ones.
    const std::pair<const char*, const char*> rows[] = {
        { "s1", "easy_level_1_start" },
        { "s1", "easy_level_1_pause" },
        { "s1", "easy_level_1_complete" },
        { "s1", "easy_level_2_start" },
        { "s1", "easy_level_2_fail" },
        { "s1", "easy_level_10_start" },
        { "s2", "easy_level_1_start" },
        { "s2", "easy_level_1_complete" },
        { "s2", "hard_level_3_start" },
        { "s2", "medium_level_2_start" },
        { "s2", "zen_level_1_start" },
        { "s2", "level_up" },
        { "s2", "level_up" },
        { "s2", "GamePlay" },
        { "s2", "easy_level_3_restart" },
        { "s2", "easy_level_x_start" },
        { "s2", "_level_1_start" },
        { "s2", "two_words_level_1_start" },
    };
    // Names are pasted into the SQL unescaped, so they must not contain a single quote. params is
    // left out and takes the column default.
    for (const auto& [session, name] : rows)
        sql += std::string("INSERT INTO analytics_events (session, real_time, name) VALUES ('") + session
            + "', 1.0, '" + name + "');\n";
    // sqlite3_exec runs the whole script, both tables and all inserts, in this one call.
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// Counts add up over sessions: easy level 1 was started and completed in both s1 and s2, giving 2
// and 2, and paused once. Level 10 follows level 2, where sorting as text would put it first. The
// whole report is compared, so column widths are fixed here as well.
TEST(AnalyticsReport, LevelFunnelPerModeAndOtherEventsByName)
{
    testing::TempDir dir;
    const auto db = dir.path / "progress.db";
    write_fixture(db);
    const auto report = analytics_report(db);
    ASSERT_TRUE(report) << report.error().message;
    // Known modes in play order, then the rest by name; levels by number.
    const std::string want = "Analytics report: " + db.string() + R"(
18 event(s) in 2 session(s)

Level funnel: easy
 level   starts   pauses  completions    fails
     1        2        1            2        0
     2        1        0            0        1
    10        1        0            0        0

Level funnel: medium
 level   starts   pauses  completions    fails
     2        1        0            0        0

Level funnel: hard
 level   starts   pauses  completions    fails
     3        1        0            0        0

Level funnel: zen
 level   starts   pauses  completions    fails
     1        1        0            0        0

Other events
name                       count
GamePlay                       1
_level_1_start                 1
easy_level_3_restart           1
easy_level_x_start             1
level_up                       2
two_words_level_1_start        1
)";
    EXPECT_EQ(*report, want);
}

// A first run has no store yet: the report says so and creates nothing.
struct NoEventsCase {
    const char* name;
    // Gets a fresh temporary directory, prepares it for the case and returns the path to read,
    // which need not exist.
    std::function<std::filesystem::path(const std::filesystem::path& dir)> make; // the file to report on
    const char* expect; // in the report, or in the error when it starts with "error: "

    friend void PrintTo(const NoEventsCase& c, std::ostream* os) { *os << c.name; }
};

class NoEventsTest : public ::testing::TestWithParam<NoEventsCase> { };

std::vector<std::filesystem::path> listing(const std::filesystem::path& dir)
{
    std::vector<std::filesystem::path> out { std::filesystem::recursive_directory_iterator(dir),
        std::filesystem::recursive_directory_iterator() };
    // Directory iteration has no defined order, so two listings can be compared only after
    // sorting.
    std::sort(out.begin(), out.end());
    return out;
}

// Returns void because ASSERT macros can only be used in functions that do.
void write_text(const std::filesystem::path& file, std::string_view text)
{
    std::FILE* f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

TEST_P(NoEventsTest, ReportAndReadEvents)
{
    const NoEventsCase& c = GetParam();
    testing::TempDir dir;
    const auto file = c.make(dir.path);
    // Taken after make has run, so a difference can come only from the two reads.
    const auto before = listing(dir.path);
    const auto report = analytics_report(file);
    const auto events = read_events(file);
    // SQLite creates a missing database by default; this catches a reader that leaves such a file
    // or a side file behind.
    EXPECT_EQ(listing(dir.path), before);
    const std::string_view expect = c.expect;
    if (expect.starts_with("error: ")) {
        ASSERT_FALSE(report);
        EXPECT_THAT(report.error().message, HasSubstr(file.string()));
        // Skips the seven characters of the "error: " prefix, which only selects this branch and
        // is not part of the message.
        EXPECT_THAT(report.error().message, HasSubstr(expect.substr(7)));
        EXPECT_FALSE(events);
        return;
    }
    ASSERT_TRUE(report) << report.error().message;
    // Without events the report is the title and this one sentence, with no counts and no tables.
    EXPECT_EQ(*report, "Analytics report: " + file.string() + "\n" + c.expect + "\n");
    ASSERT_TRUE(events) << events.error().message;
    EXPECT_TRUE(events->empty());
}

INSTANTIATE_TEST_SUITE_P(Table, NoEventsTest,
    ::testing::Values(NoEventsCase { "empty_data_dir", [](const auto& d) { return d / "progress.db"; },
                          "No analytics events recorded." },
        NoEventsCase { "missing_data_dir", [](const auto& d) { return d / "never" / "progress.db"; },
            "No analytics events recorded." },
        NoEventsCase { "store_without_events",
            [](const auto& d) {
                sqlite3* db = nullptr;
                sqlite3_open((d / "progress.db").c_str(), &db);
                // A valid database that lacks the events table counts as having no events, not as
                // an error.
                sqlite3_exec(db, "CREATE TABLE kv (key TEXT)", nullptr, nullptr, nullptr);
                sqlite3_close(db);
                return d / "progress.db";
            },
            "No analytics events recorded." },
        NoEventsCase { "not_a_database",
            [](const auto& d) {
                // Longer than SQLite's 100-byte header. The file itself can be opened, so the
                // failure shows up on reading, unlike the directory in the next case, which fails
                // on opening.
                write_text(d / "progress.db", std::string(200, 'x'));
                return d / "progress.db";
            },
            "error: cannot be read" },
        NoEventsCase { "directory_in_place",
            [](const auto& d) {
                std::filesystem::create_directories(d / "progress.db");
                return d / "progress.db";
            },
            "error: cannot be opened" }),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace engine::services

/*
 * Exercises ProgressStore, a typed key-value store kept in an SQLite file, from several sides:
 * through its own API, through a second raw connection, and by killing or restricting child
 * processes. Many tests write through one store and then open the same file with another, because
 * the first answers reads from memory and would hide a value that never reached the disk. Others
 * damage, lock or block the file beforehand and check the outcome: moved aside, refused with an
 * error, or kept for the session only. Log checks take the sequence number before the step under
 * test.
 */
#include "platform/store/progress_store.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "platform/core/log.h"
#include "store_fixture.h"

namespace engine::store {
namespace {

using testing::files_ending;
using ::testing::HasSubstr;
using testing::read_bytes;
using testing::store_warnings_since;
using testing::TempDir;
using testing::write_bytes;
namespace fs = std::filesystem;

// A second, plain connection: crafts files and holds locks the way another
// process would.
class RawDb {
public:
    // The default flags create the file when it does not exist and accept "file:" names; the
    // checkpoint test passes read-only flags instead.
    explicit RawDb(
        const fs::path& file, int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI)
    {
        sqlite3_open_v2(file.c_str(), &m_db, flags, nullptr);
    }
    // Closing rolls back a transaction that is still open, so a lock taken through this connection
    // ends with the object at the latest.
    ~RawDb() { sqlite3_close(m_db); }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    // A failed assertion returns from this function only; the calling test is marked as failed but
    // goes on.
    void exec(const char* sql)
    {
        char* err = nullptr;
        ASSERT_EQ(sqlite3_exec(m_db, sql, nullptr, nullptr, &err), SQLITE_OK)
            << (err ? err : "") << " in " << sql;
    }
    // Answers the first column of the first row, or -1 when the statement cannot be prepared or
    // gives no row, for example because the table does not exist. Finalizing a null statement does
    // nothing, so both paths share the cleanup.
    int count(const char* sql)
    {
        sqlite3_stmt* s = nullptr;
        int n = -1;
        if (sqlite3_prepare_v2(m_db, sql, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
            n = sqlite3_column_int(s, 0);
        sqlite3_finalize(s);
        return n;
    }

private:
    sqlite3* m_db = nullptr;
};

// Opens a store that the test needs to work. It throws instead of asserting because a fatal
// GoogleTest assertion needs a function returning void; the exception then fails the test with the
// store's own message.
ProgressStore open_ok(const fs::path& file)
{
    auto store = ProgressStore::open(file);
    if (!store)
        throw std::runtime_error(store.error().message);
    return std::move(*store);
}

class QuietLog : public ::testing::Environment {
public:
    // Silences stderr but not the recorded log lines, which the tests below read back through
    // lines_since.
    void SetUp() override { engine::log::set_stderr_level(spdlog::level::off); }
};
// Registered during static initialization, so SetUp runs before the first test. GoogleTest takes
// ownership of the object and deletes it.
const auto* const quiet = ::testing::AddGlobalTestEnvironment(new QuietLog);

// --- Reading: types, case, defaults, mismatches, on the live store and after reopening.

enum class Ask { Int, Float, Text };

// `fallback` and `expected` must hold the alternative that `ask` names: check() unpacks them with
// std::get, which throws on any other type.
struct ReadCase {
    const char* name;
    const char* key;
    Ask ask;
    std::optional<Value> fallback; // empty: the API's default
    Value expected;
    std::optional<Type> type; // empty: key absent

    friend void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }
};

// The length is given because a string built from the bare literal would end at the NUL and hold
// just "a".
const std::string nul_text("a\0b", 3);

void seed(ProgressStore& s)
{
    ASSERT_TRUE(s.set_int("Parking_level", 3));
    ASSERT_TRUE(s.set_int("int_min", INT_MIN));
    ASSERT_TRUE(s.set_int("int_max", INT_MAX));
    ASSERT_TRUE(s.set_float("volume", 0.1f));
    ASSERT_TRUE(s.set_float("inf", std::numeric_limits<float>::infinity()));
    ASSERT_TRUE(s.set_text("name", "Ana Žofie 🚗"));
    ASSERT_TRUE(s.set_text("nul", nul_text));
    ASSERT_TRUE(s.set_text("empty", ""));
    ASSERT_TRUE(s.set_int("", 11));
    ASSERT_TRUE(s.set_int("retyped", 1));
    // The key already holds an int, so this replaces both value and type. The two retyped rows
    // check that the text is what remains.
    ASSERT_TRUE(s.set(std::string_view("retyped"), Value(std::string("now text"))));
}

class ReadTest : public ::testing::TestWithParam<ReadCase> {
protected:
    // The store closes when SetUp returns, so the test body starts from a file with no connection
    // to it.
    void SetUp() override
    {
        auto s = open_ok(file);
        seed(s);
    }

    static void check(const ProgressStore& s, const ReadCase& c)
    {
        // Presence and type are checked apart from the value, since a getter's fallback can look
        // the same as a stored value: a key that is not there reads as 0, just like a stored 0.
        EXPECT_EQ(s.has_key(c.key), c.type.has_value());
        EXPECT_EQ(s.type_of(c.key), c.type);
        switch (c.ask) {
        case Ask::Int: {
            const int got = c.fallback ? s.get_int(c.key, std::get<int>(*c.fallback)) : s.get_int(c.key);
            EXPECT_EQ(got, std::get<int>(c.expected));
            break;
        }
        case Ask::Float: {
            const float got
                = c.fallback ? s.get_float(c.key, std::get<float>(*c.fallback)) : s.get_float(c.key);
            EXPECT_EQ(got, std::get<float>(c.expected)); // exact: floats must round-trip bit for bit
            break;
        }
        case Ask::Text: {
            const std::string got
                = c.fallback ? s.get_text(c.key, std::get<std::string>(*c.fallback)) : s.get_text(c.key);
            EXPECT_EQ(got, std::get<std::string>(c.expected));
            break;
        }
        }
    }

    // Declared before `file`, whose initializer calls dir.path(); members are initialized in
    // declaration order.
    TempDir dir;
    fs::path file = dir.path() / "progress.db";
};

TEST_P(ReadTest, LiveAndAfterReopen)
{
    {
        auto s = open_ok(file);
        SCOPED_TRACE("reopened");
        check(s, GetParam());
    }
    // The same store object that did the writes reads from its cache.
    TempDir other;
    // Uses its own directory so that the store starts empty and takes the writes itself. A
    // difference between the two checks would mean that memory and file disagree.
    auto live = open_ok(other.path() / "progress.db");
    seed(live);
    SCOPED_TRACE("live");
    check(live, GetParam());
}

using S = std::string;
const float inf = std::numeric_limits<float>::infinity();

// A getter that does not match the stored type gives the fallback and converts nothing: volume
// holds 0.1f, and asking for an int with fallback 9 answers 9 while the type stays Float. The
// empty_text_is_present row uses "fb" as its fallback so that a stored empty text can be told from
// an absent key.
INSTANTIATE_TEST_SUITE_P(Table, ReadTest,
    ::testing::Values(ReadCase { "int", "Parking_level", Ask::Int, {}, 3, Type::Int },
        ReadCase { "keys_are_case_sensitive", "parking_level", Ask::Int, {}, 0, {} },
        ReadCase { "int_min", "int_min", Ask::Int, {}, INT_MIN, Type::Int },
        ReadCase { "int_max", "int_max", Ask::Int, {}, INT_MAX, Type::Int },
        ReadCase { "float_exact", "volume", Ask::Float, {}, 0.1f, Type::Float },
        ReadCase { "float_infinity", "inf", Ask::Float, {}, inf, Type::Float },
        ReadCase { "utf8_text", "name", Ask::Text, {}, S("Ana Žofie 🚗"), Type::Text },
        ReadCase { "text_with_nul", "nul", Ask::Text, {}, nul_text, Type::Text },
        ReadCase { "empty_text_is_present", "empty", Ask::Text, S("fb"), S(""), Type::Text },
        ReadCase { "empty_key", "", Ask::Int, {}, 11, Type::Int },
        ReadCase { "missing_int", "nope", Ask::Int, {}, 0, {} },
        ReadCase { "missing_int_fallback", "nope", Ask::Int, 5, 5, {} },
        ReadCase { "missing_float", "nope", Ask::Float, {}, 0.0f, {} },
        ReadCase { "missing_float_fallback", "nope", Ask::Float, 1.5f, 1.5f, {} },
        ReadCase { "missing_text", "nope", Ask::Text, {}, S(""), {} },
        ReadCase { "missing_text_fallback", "nope", Ask::Text, S("x"), S("x"), {} },
        ReadCase { "float_read_as_int", "volume", Ask::Int, 9, 9, Type::Float },
        ReadCase { "int_read_as_float", "Parking_level", Ask::Float, 2.5f, 2.5f, Type::Int },
        ReadCase { "int_read_as_text", "Parking_level", Ask::Text, S("fb"), S("fb"), Type::Int },
        ReadCase { "text_read_as_int", "name", Ask::Int, {}, 0, Type::Text },
        ReadCase { "retyped_reads_new_type", "retyped", Ask::Text, {}, S("now text"), Type::Text },
        ReadCase { "retyped_old_type_falls_back", "retyped", Ask::Int, 4, 4, Type::Text }),
    [](const auto& row) { return std::string(row.param.name); });

TEST(ProgressStore, EntriesSortedByKey)
{
    TempDir dir;
    auto s = open_ok(dir.path() / "progress.db");
    ASSERT_TRUE(s.set_int("b", 1));
    ASSERT_TRUE(s.set_text("B", "x"));
    ASSERT_TRUE(s.set_float("a2", 0.5f));
    ASSERT_TRUE(s.set_int("a", 2));
    // Keys sort by byte value, so the upper-case "B" comes before "a", and "a" before the longer
    // "a2".
    const std::vector<std::pair<std::string, Value>> expected { { "B", Value(S("x")) }, { "a", Value(2) },
        { "a2", Value(0.5f) }, { "b", Value(1) } };
    EXPECT_EQ(s.entries(), expected);
    EXPECT_EQ(open_ok(dir.path() / "progress.db").entries(), expected);
}

TEST(ProgressStore, MoveAssignmentKeepsTheTargetFileWorking)
{
    TempDir dir;
    auto a = open_ok(dir.path() / "a.db");
    auto b = open_ok(dir.path() / "b.db");
    a = std::move(b); // a's old connection closes after its statements
    ASSERT_TRUE(a.set_int("k", 1));
    // Reopening both files shows where the write went: the moved connection still belongs to b.db,
    // and a.db never received the key.
    EXPECT_EQ(open_ok(dir.path() / "b.db").get_int("k"), 1);
    EXPECT_FALSE(open_ok(dir.path() / "a.db").has_key("k"));
}

// --- Durability: a process killed right after a write returns loses nothing.

TEST(ProgressStoreDurability, SurvivesKillRightAfterWrite)
{
    TempDir dir;
    const fs::path file = dir.path() / "sub" / "progress.db"; // parents are created
    const pid_t pid = fork();
    ASSERT_NE(pid, -1);
    // The child must leave through _exit or the signal. Returning would let a second copy of the
    // test program run the remaining tests.
    if (pid == 0) {
        auto s = ProgressStore::open(file);
        // The checkpoint in the middle splits the data: the first value has been moved into the
        // database file, while the three later ones are still in the log when the process dies.
        // Reopening has to recover both.
        bool ok = s && s->set_int("before_checkpoint", 1) && s->checkpoint() && s->set_int("Parking_level", 7)
            && s->set_text("car", "red") && s->set_float("best", 12.5f);
        if (!ok)
            _exit(1);
        raise(SIGKILL); // no destructor, no close, no checkpoint
        _exit(2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // A write that failed makes the child exit with 1 instead of dying by the signal, so this also
    // confirms that all the writes answered ok.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child exited with " << status;
    auto s = open_ok(file);
    EXPECT_EQ(s.get_int("before_checkpoint"), 1);
    EXPECT_EQ(s.get_int("Parking_level"), 7);
    EXPECT_EQ(s.get_text("car"), "red");
    EXPECT_EQ(s.get_float("best"), 12.5f);
}

// Killed at a random point of a stream of writes: every write that returned
// is there, the one in flight may or may not be.
TEST(ProgressStoreDurability, KillDuringWritesLosesNoAcknowledgedWrite)
{
    TempDir dir;
    const fs::path file = dir.path() / "progress.db";
    // The child sends each finished index through this pipe, so the parent knows which writes had
    // returned before the kill.
    int acks[2];
    ASSERT_EQ(pipe(acks), 0);
    const pid_t pid = fork();
    ASSERT_NE(pid, -1);
    if (pid == 0) {
        close(acks[0]);
        auto s = ProgressStore::open(file);
        for (int i = 0; s; ++i) {
            // Each round writes the numbered key first and "last" second. A checkpoint follows in
            // rounds 0, 97, 194 and so on, which gives the kill a chance to land inside one.
            if (!s->set_int(fmt::format("key{}", i), i) || !s->set_text("last", std::to_string(i))
                || (i % 97 == 0 && !s->checkpoint()))
                _exit(1);
            // Sent only after the writes of the round have returned. An int is small enough for a
            // pipe write to be atomic, so the parent does not see half an index.
            if (write(acks[1], &i, sizeof i) != sizeof i)
                _exit(1);
        }
        _exit(1);
    }
    // The parent has to give up its copy of the write end; otherwise the draining loop below would
    // wait forever for an end of file.
    close(acks[1]);
    int acked = -1;
    // Indexes arrive as 0, 1, 2 and so on, so this stops once 300 has been read, or earlier if the
    // child quits.
    for (int i; acked < 300 && read(acks[0], &i, sizeof i) == sizeof i;)
        acked = i;
    ASSERT_EQ(kill(pid, SIGKILL), 0); // most likely in the middle of a write
    // The child may have finished more rounds between the last read and the kill. Their indexes
    // are still in the pipe and count as acknowledged too.
    for (int i; read(acks[0], &i, sizeof i) == sizeof i;)
        acked = i;
    close(acks[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "child exited with " << status;

    auto s = open_ok(file);
    for (int i = 0; i <= acked; ++i)
        ASSERT_EQ(s.get_int(fmt::format("key{}", i), -1), i) << "acknowledged write " << i << " of " << acked;
    // "last" may be ahead of `acked`, since the kill can fall after the write and before its
    // acknowledgement, but it must not be behind.
    EXPECT_GE(std::stoi(s.get_text("last")), acked);
}

TEST(ProgressStoreDurability, NoAutomaticCheckpointUntilAsked)
{
    TempDir dir;
    const fs::path file = dir.path() / "progress.db";
    // The store stays open until the end, because closing it would move the log into the database
    // file and spoil the first count.
    auto s = open_ok(file);
    constexpr int n = 1200; // more log pages than SQLite's automatic checkpoint threshold (1000)
    for (int i = 0; i < n; ++i)
        ASSERT_TRUE(s.set_int(fmt::format("key{}", i), i));
    const std::string uri = "file:" + file.string() + "?immutable=1"; // the database file alone, no log
    // Opens a new connection per call, since an immutable one assumes that the file does not
    // change. A count of -1, for a table that is not in the main file yet, becomes 0.
    auto rows_in_main_file = [&] {
        RawDb raw(uri, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
        return std::max(0, raw.count("SELECT count(*) FROM progress")); // no table yet: none
    };
    EXPECT_EQ(rows_in_main_file(), 0);
    ASSERT_TRUE(s.checkpoint());
    EXPECT_EQ(rows_in_main_file(), n);
}

// --- A write the file does not take reads back, answers an error and is
// saved once writing works again.

struct RetryCase {
    const char* name;
    // The action that must carry the held-back values to disk; its result has to be ok.
    std::function<Result<void>(ProgressStore&)> retry;

    friend void PrintTo(const RetryCase& c, std::ostream* os) { *os << c.name; }
};

class HeldBackTest : public ::testing::TestWithParam<RetryCase> {
protected:
    TempDir dir;
    fs::path file = dir.path() / "progress.db";
};

TEST_P(HeldBackTest, ReadsBackAnswersAnErrorAndIsSavedLater)
{
    auto s = open_ok(file);
    // Counts the after-write hook through the whole test: 1 after the first good write, still 1
    // while writes are held back, and 2 after the retry, which saves everything with a single call
    // of the hook.
    int hooks = 0;
    s.set_after_write([&] { ++hooks; });
    ASSERT_TRUE(s.set_int("coins", 5));
    ASSERT_EQ(hooks, 1);
    EXPECT_TRUE(s.is_durable());
    EXPECT_FALSE(s.take_not_durable_notice());

    {
        RawDb other(file); // another process holding the write lock
        // Takes the write lock at once without changing anything. The store can still be open
        // beside it, but its writes are refused until the rollback.
        other.exec("BEGIN IMMEDIATE");
        const auto seq = engine::log::last_seq();
        auto r = s.set_int("coins", 9);
        ASSERT_FALSE(r);
        EXPECT_THAT(r.error().message, HasSubstr("'coins'"));
        EXPECT_THAT(r.error().message, HasSubstr(file.string()));
        EXPECT_THAT(r.error().message, HasSubstr("kept for this session"));
        EXPECT_FALSE(s.set_text("fresh", "x"));
        EXPECT_EQ(store_warnings_since(seq).size(), 1u); // said once, not per write
        // Reads answer with the refused values, 9 and "x", although the file still holds 5 and has
        // no "fresh" key.
        EXPECT_EQ(s.get_int("coins"), 9);
        EXPECT_EQ(s.get_text("fresh"), "x");
        EXPECT_FALSE(s.is_durable());
        EXPECT_EQ(hooks, 1);
        const auto notice = s.take_not_durable_notice();
        ASSERT_TRUE(notice);
        EXPECT_THAT(*notice, HasSubstr("could not be saved"));
        EXPECT_FALSE(s.take_not_durable_notice()); // once
        other.exec("ROLLBACK");
    }

    // A refused value changes nothing, held back or not.
    auto nan = s.set_float("coins", std::nanf(""));
    // NaN is refused before it replaces anything. Had it been taken, "coins" would now be a Float
    // and the 9 waiting to be saved would be lost.
    ASSERT_FALSE(nan);
    EXPECT_THAT(nan.error().message, HasSubstr("'coins'"));
    EXPECT_EQ(s.type_of("coins"), Type::Int);

    ASSERT_TRUE(GetParam().retry(s));
    EXPECT_TRUE(s.is_durable());
    EXPECT_EQ(hooks, 2);
    // `s` is still open, so a second connection finds the values without any help from a clean
    // close.
    auto reopened = open_ok(file);
    EXPECT_EQ(reopened.get_int("coins"), 9);
    EXPECT_EQ(reopened.get_text("fresh"), "x");
    // Once everything is saved, no new notice is due.
    EXPECT_FALSE(s.take_not_durable_notice());
}

INSTANTIATE_TEST_SUITE_P(Table, HeldBackTest,
    ::testing::Values(
        RetryCase { "with_the_next_write", [](ProgressStore& s) { return s.set_int("other", 1); } },
        RetryCase { "at_the_next_checkpoint", [](ProgressStore& s) { return s.checkpoint(); } }),
    [](const auto& row) { return std::string(row.param.name); });

// --- Unusable files (and whatever else is in the file's place) are moved
// aside and kept; a fresh store starts.

// A file's bytes, or a directory's entry names: what must survive the move.
std::string snapshot(const fs::path& p)
{
    // is_directory follows links, so a link to a directory is described by its target's entries.
    // Anything that is neither directory nor regular file gets a fixed text: reading a FIFO
    // without a writer would block.
    if (!fs::is_directory(p))
        return fs::is_regular_file(p) ? read_bytes(p) : "not a regular file";
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(p))
        names.push_back(fs::relative(e.path(), p).string());
    // Directory iteration has no defined order, so the names are sorted to make two snapshots
    // comparable.
    std::sort(names.begin(), names.end());
    return fmt::format("dir: {}", fmt::join(names, ","));
}

struct CorruptCase {
    const char* name;
    std::function<void(const fs::path&)> make;
    // False for input that has to open normally, with no warning and nothing moved.
    bool moved;

    friend void PrintTo(const CorruptCase& c, std::ostream* os) { *os << c.name; }
};

// Writes `entries` texts of 200 characters each, cycling through the alphabet, and closes the
// store on return. Later tests rely on key0 being 200 times 'a'.
void make_valid(const fs::path& file, int entries)
{
    auto s = open_ok(file);
    for (int i = 0; i < entries; ++i)
        ASSERT_TRUE(s.set_text(fmt::format("key{}", i), std::string(200, static_cast<char>('a' + i % 26))));
}

class CorruptTest : public ::testing::TestWithParam<CorruptCase> {
protected:
    TempDir dir;
    fs::path file = dir.path() / "progress.db";
};

TEST_P(CorruptTest, MovedAsideAndKept)
{
    const CorruptCase& c = GetParam();
    c.make(file);
    // Both snapshots are taken before opening, since open moves the file and its log away.
    const std::string before = snapshot(file);
    const std::string wal_before
        = fs::exists(file.string() + "-wal") ? read_bytes(file.string() + "-wal") : "";
    const auto seq = engine::log::last_seq();

    auto s = ProgressStore::open(file);
    // Opening has to succeed even for a damaged file; the damage shows in the warning and the
    // moved file, not in the result.
    ASSERT_TRUE(s) << s.error().message;
    const auto warnings = store_warnings_since(seq);
    const auto bad = files_ending(dir.path(), ".bad");

    if (!c.moved) {
        EXPECT_TRUE(bad.empty());
        EXPECT_TRUE(warnings.empty()) << warnings.front();
        return;
    }
    // A moved log is named after the moved file with "-wal" added, so it does not end in ".bad"
    // and the count stays at 1.
    ASSERT_EQ(bad.size(), 1u);
    EXPECT_EQ(snapshot(bad[0]), before);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_THAT(warnings[0], HasSubstr(file.string()));
    EXPECT_THAT(warnings[0], HasSubstr(bad[0].string()));
    EXPECT_THAT(warnings[0], HasSubstr("starting fresh"));
    if (!wal_before.empty()) { // the log goes with its database, never into the fresh one
        EXPECT_EQ(read_bytes(bad[0].string() + "-wal"), wal_before);
    }

    EXPECT_TRUE(s->entries().empty());
    ASSERT_TRUE(s->set_int("Parking_level", 2));
    EXPECT_EQ(open_ok(file).get_int("Parking_level"), 2);
    EXPECT_EQ(files_ending(dir.path(), ".bad").size(), 1u); // the fresh file is not moved again
}

INSTANTIATE_TEST_SUITE_P(Table, CorruptTest,
    ::testing::Values(
        CorruptCase {
            "garbage", [](const fs::path& f) { write_bytes(f, std::string(4096, 'x') + "not a db"); }, true },
        CorruptCase { "bad_header",
            [](const fs::path& f) {
                make_valid(f, 3);
                std::string bytes = read_bytes(f);
                // An SQLite file starts with a 16-byte signature. The replacement is also 16
                // characters long, so the size and everything after the signature stay intact.
                bytes.replace(0, 16, "Not SQLite at al");
                write_bytes(f, bytes);
            },
            true },
        CorruptCase { "truncated",
            [](const fs::path& f) {
                make_valid(f, 400); // about 25 pages; closing checkpoints them into the file
                fs::resize_file(f, fs::file_size(f) / 2);
            },
            true },
        CorruptCase { "wrong_schema",
            [](const fs::path& f) {
                // This is a sound SQLite file, but its `progress` table has other columns, so the
                // fault shows only when the schema is checked.
                RawDb raw(f);
                raw.exec("CREATE TABLE progress (a, b); INSERT INTO progress VALUES (1, 2)");
            },
            true },
        CorruptCase { "garbage_with_log",
            [](const fs::path& f) {
                write_bytes(f, std::string(4096, 'x'));
                write_bytes(f.string() + "-wal", std::string(100, 'w'));
            },
            true },
        CorruptCase { "directory_in_place",
            [](const fs::path& f) {
                fs::create_directories(f / "stuff");
                write_bytes(f / "stuff" / "notes.txt", "kept");
            },
            true },
        CorruptCase { "link_to_a_directory",
            [](const fs::path& f) {
                // The target is named by its path under the test directory, not relative to the
                // link, so the link still resolves after it has been renamed.
                fs::create_directories(f.parent_path() / "elsewhere");
                fs::create_directory_symlink(f.parent_path() / "elsewhere", f);
            },
            true },
        CorruptCase {
            "fifo_in_place", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }, true },
        CorruptCase { "empty_file_is_a_fresh_store", [](const fs::path& f) { write_bytes(f, ""); }, false }),
    [](const auto& row) { return std::string(row.param.name); });

TEST(ProgressStoreOpen, OtherModulesTablesSurvive)
{
    TempDir dir;
    const fs::path file = dir.path() / "progress.db";
    make_valid(file, 1);
    {
        // The extra table must neither make the file look damaged nor be dropped when the store
        // opens and writes.
        RawDb raw(file);
        raw.exec("CREATE TABLE records (id INTEGER PRIMARY KEY, t REAL); INSERT INTO records VALUES (1, 2)");
    }
    auto s = open_ok(file);
    EXPECT_EQ(s.get_text("key0"), std::string(200, 'a'));
    ASSERT_TRUE(s.set_int("x", 1));
    RawDb raw(file);
    EXPECT_EQ(raw.count("SELECT count(*) FROM records"), 1);
}

// --- Only an unusable location is an error; nothing is moved then, and the
// game runs on a session-only store that says why.

struct OpenErrorCase {
    const char* name;
    std::function<fs::path(const fs::path& dir)> make; // returns the store file to open
    const char* reason;

    friend void PrintTo(const OpenErrorCase& c, std::ostream* os) { *os << c.name; }
};

class OpenErrorTest : public ::testing::TestWithParam<OpenErrorCase> {
protected:
    TempDir dir;
};

TEST_P(OpenErrorTest, NamesPathAndReasonAndWritesAnswerErrors)
{
    const OpenErrorCase& c = GetParam();
    const fs::path file = c.make(dir.path());
    // Taken after make() has put the obstacle in place, so the comparison at the end shows what
    // the two opens and the write changed.
    const std::string before = snapshot(dir.path());
    auto s = ProgressStore::open(file);
    ASSERT_FALSE(s);
    EXPECT_THAT(s.error().message, HasSubstr(file.parent_path().string()));
    EXPECT_THAT(s.error().message, HasSubstr(c.reason));

    const auto seq = engine::log::last_seq();
    auto session = ProgressStore::open_or_session_only(file);
    const auto errors = engine::log::lines_since(seq);
    // Counts all log lines, not just warnings: falling back to the session may log this one error
    // and nothing else.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].level, "error");
    EXPECT_THAT(errors[0].text, HasSubstr(c.reason));
    EXPECT_THAT(errors[0].text, HasSubstr("kept for this session only"));
    EXPECT_FALSE(session.is_durable());
    ASSERT_TRUE(session.take_not_durable_notice()); // due from the start
    EXPECT_FALSE(session.take_not_durable_notice());

    // The write answers an error yet is kept in memory, so the caller learns that it will not last
    // while the game can go on reading 4.
    auto w = session.set_int("Parking_level", 4);
    ASSERT_FALSE(w);
    EXPECT_THAT(w.error().message, HasSubstr("'Parking_level' is kept for this session only"));
    EXPECT_THAT(w.error().message, HasSubstr(c.reason));
    EXPECT_EQ(session.get_int("Parking_level"), 4);
    // A session-only store has no file to bring up to date, so a checkpoint succeeds although
    // writes do not.
    EXPECT_TRUE(session.checkpoint());
    EXPECT_EQ(snapshot(dir.path()), before); // nothing moved, nothing created
}

INSTANTIATE_TEST_SUITE_P(Table, OpenErrorTest,
    ::testing::Values(OpenErrorCase { "file_in_place_of_the_directory",
                          [](const fs::path& d) {
                              // Here the parent path itself is a file; in the next row the file
                              // sits one level higher, so creating the directory below it fails
                              // and gives another reason.
                              write_bytes(d / "data", "x");
                              return d / "data" / "progress.db";
                          },
                          "is not a directory" },
        OpenErrorCase { "file_further_up_the_path",
            [](const fs::path& d) {
                write_bytes(d / "data", "x");
                return d / "data" / "sub" / "progress.db";
            },
            "cannot create data directory" }),
    [](const auto& row) { return std::string(row.param.name); });

// Rows this version cannot read (a newer type code, a value of the wrong
// kind) are skipped with one warning; the rest of the progress stays.
TEST(ProgressStoreOpen, UnreadableRowsAreSkippedNotFatal)
{
    TempDir dir;
    const fs::path file = dir.path() / "progress.db";
    make_valid(file, 1);
    {
        RawDb raw(file);
        // The columns are key, type code and value. Code 7 is unknown to the store, 'abc' is text
        // under the code used for ints, and 4294967296 is 2^32, which cut down to 32 bits would
        // quietly read as 0. All three rows share one warning, hence "3 entries".
        raw.exec("INSERT INTO progress VALUES ('future', 7, x'00'), ('wrong_kind', 0, 'abc'),"
                 " ('too_big', 0, 4294967296)");
    }
    const auto seq = engine::log::last_seq();
    auto s = open_ok(file);
    EXPECT_EQ(s.get_text("key0"), std::string(200, 'a'));
    EXPECT_FALSE(s.has_key("future"));
    EXPECT_FALSE(s.has_key("wrong_kind"));
    EXPECT_FALSE(s.has_key("too_big"));
    const auto warnings = store_warnings_since(seq);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_THAT(warnings[0], HasSubstr("3 entries"));
    EXPECT_TRUE(files_ending(dir.path(), ".bad").empty());
    ASSERT_TRUE(s.set_int("wrong_kind", 1)); // writing the key again repairs it
    EXPECT_EQ(open_ok(file).get_int("wrong_kind"), 1);
}

// A locked file is in use, not broken: moving it aside would lose the
// other process's progress.
TEST(ProgressStoreOpen, LockedFileIsAnErrorAndStaysInPlace)
{
    TempDir dir;
    const fs::path file = dir.path() / "progress.db";
    make_valid(file, 1);
    RawDb other(file);
    // With a write-ahead log, readers get past even an exclusive transaction. Switching to the
    // DELETE journal first makes the lock keep out readers as well, so open cannot read the file
    // at all.
    other.exec("PRAGMA journal_mode=DELETE; BEGIN EXCLUSIVE; INSERT INTO progress VALUES ('k', 0, 1)");
    auto s = ProgressStore::open(file);
    ASSERT_FALSE(s);
    EXPECT_THAT(s.error().message, HasSubstr(file.string()));
    EXPECT_THAT(s.error().message, HasSubstr("locked"));
    EXPECT_TRUE(files_ending(dir.path(), ".bad").empty());
    other.exec("ROLLBACK");
    // After the rollback the same file opens with its progress intact, which shows that the failed
    // attempt left it alone.
    EXPECT_EQ(open_ok(file).get_text("key0"), std::string(200, 'a'));
}

// Root ignores permission bits, so the check runs in a child that drops to
// an unprivileged user when the tests run as root.
TEST(ProgressStoreDeathTest, ReadOnlyDirectoryIsAnError)
{
    TempDir dir;
    const fs::path ro = dir.path() / "ro";
    fs::create_directories(ro);
    // The unprivileged child needs execute permission on the outer directory to reach `ro`;
    // without it the open would fail for a different reason.
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::permissions(ro,
        fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read | fs::perms::group_exec
            | fs::perms::others_read | fs::perms::others_exec);
    // The block runs in a child process, so the dropped privileges do not affect later tests. The
    // group is changed before the user, because after setuid the process could no longer change
    // it. Exit code 3 means that dropping failed, 1 that the open unexpectedly succeeded, and 0
    // that the message went to stderr for matching.
    EXPECT_EXIT(
        {
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
                _exit(3);
            auto s = ProgressStore::open(ro / "progress.db");
            if (s)
                _exit(1);
            std::fputs(s.error().message.c_str(), stderr);
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "/ro is not writable: Permission denied");
}

// Saved progress that can no longer be written still reads; one that cannot
// be read is moved aside. Run as in ReadOnlyDirectoryIsAnError.
struct LockedDownCase {
    const char* name;
    fs::perms dir_perms, file_perms;
    const char* reason; // in the write errors; empty: a fresh durable store

    friend void PrintTo(const LockedDownCase& c, std::ostream* os) { *os << c.name; }
};

class LockedDownDeathTest : public ::testing::TestWithParam<LockedDownCase> { };

// What the unprivileged child finds; empty when all is as the case says.
std::string check_locked_down(const LockedDownCase& c, const fs::path& file)
{
    // Findings are returned as text because an EXPECT failing inside the child would not reach the
    // parent's results; the caller turns the text into stderr output and an exit code.
    auto s = ProgressStore::open_or_session_only(file);
    // An empty reason selects the unreadable file: its directory is writable, so the store can
    // move it aside and start afresh. The old value 3 must be gone.
    if (*c.reason == '\0') {
        if (!s.is_durable() || s.has_key("Parking_level") || !s.set_int("Parking_level", 1))
            return "not a fresh durable store";
        if (files_ending(file.parent_path(), ".bad").size() != 1)
            return "the unreadable file was not moved aside";
        return {};
    }
    // The file can still be read here, so the 3 saved by the test must appear even though the
    // store is not durable.
    if (s.is_durable() || s.get_int("Parking_level") != 3)
        return fmt::format("saved progress does not read: {}", s.get_int("Parking_level"));
    auto w = s.set_int("Parking_level", 4);
    if (w || w.error().message.find(c.reason) == std::string::npos)
        return w ? "the write answered ok" : w.error().message;
    if (s.get_int("Parking_level") != 4)
        return "the write does not read back";
    return {};
}

TEST_P(LockedDownDeathTest, OpenOrSessionOnly)
{
    const LockedDownCase& c = GetParam();
    TempDir dir;
    const fs::path data = dir.path() / "data";
    const fs::path file = data / "progress.db";
    // The temporary store closes at the end of this statement, so the file is complete before its
    // permissions are narrowed.
    ASSERT_TRUE(open_ok(file).set_int("Parking_level", 3));
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::others_exec);
    fs::permissions(file, c.file_perms);
    fs::permissions(data, c.dir_perms);
    // The empty pattern matches any output, so the exit code alone decides; the printed finding is
    // there to explain a failure.
    EXPECT_EXIT(
        {
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
                _exit(3);
            const std::string failed = check_locked_down(c, file);
            std::fputs(failed.c_str(), stderr);
            _exit(failed.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

constexpr auto all = fs::perms::all;
// On a directory this allows listing and entering, but not creating, renaming or deleting entries.
constexpr auto read_exec = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read
    | fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
constexpr auto read_only = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;

// Renaming needs write permission on the directory, not on the file, which is why the unreadable
// file is paired with a fully open directory.
INSTANTIATE_TEST_SUITE_P(Table, LockedDownDeathTest,
    ::testing::Values(LockedDownCase { "read_only_directory", read_exec, read_only, "is not writable" },
        LockedDownCase { "read_only_file", all, read_only, "is read-only" },
        LockedDownCase { "unreadable_file", all, fs::perms::none, "" }),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace engine::store

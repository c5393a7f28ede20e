/*
 * Keeps analytics events in memory, appends them to an SQLite table, and reads that table back as
 * events or as a text report. Logging stamps each event with the clock that update advances and
 * tries to save at once; m_saved marks how many events from the front of m_events are committed,
 * so a failed write is made good by a later event. The reading functions are independent of the
 * Analytics object and open the file read-only through their own handle.
 */
#include "platform/services/analytics.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <map>
#include <optional>
#include <random>

#include <fmt/format.h>
#include <sqlite3.h>

#include "platform/core/log.h"

namespace engine::services {
namespace {

// AUTOINCREMENT never reuses an id, so ordering by id gives the order in which events were
// inserted.
constexpr const char* create_table = R"(
CREATE TABLE IF NOT EXISTS analytics_events (
    id        INTEGER PRIMARY KEY AUTOINCREMENT,
    session   TEXT NOT NULL,
    real_time REAL NOT NULL,
    name      TEXT NOT NULL,
    params    TEXT NOT NULL DEFAULT '{}'
))";

auto logger()
{
    return log::get("services");
}

// Params go in as a JSON object so SQLite's json_each reads them back and
// anyone can inspect the table with the sqlite3 shell.
void append_json_string(std::string& out, std::string_view s)
{
    out += '"';
    for (const char c : s) {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative and pass the
        // control-character test below; the cast keeps them as plain text.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            out += fmt::format("\\u{:04x}", u);
        } else {
            out += c;
        }
    }
    out += '"';
}

std::string params_json(const EventParams& params)
{
    std::string out = "{";
    for (const auto& [key, value] : params) {
        // Only the opening brace has length 1, so the comma is left out before the first pair. One
        // pair of stars and 3 gives {"stars":3}.
        if (out.size() > 1)
            out += ',';
        append_json_string(out, key);
        out += fmt::format(":{}", value);
    }
    out += '}';
    return out;
}

std::string db_error(sqlite3* db)
{
    // SQLite leaves the handle null when it could not allocate one, so there is no connection to
    // ask for a message. The returned string is a copy, which outlives later calls on the
    // connection.
    return db ? sqlite3_errmsg(db) : "out of memory";
}

std::string column_text(sqlite3_stmt* stmt, int column)
{
    const auto* text = sqlite3_column_text(stmt, column);
    // SQLite returns a null pointer for a NULL column, which std::string must not be built from.
    return text ? reinterpret_cast<const char*>(text) : "";
}

struct ReadOnlyDb {
    sqlite3* db = nullptr;
    // Also runs after a failed open, since SQLite can hand back a handle that still has to be
    // closed; closing null does nothing.
    ~ReadOnlyDb() { sqlite3_close_v2(db); }
};

struct Stmt {
    sqlite3_stmt* stmt = nullptr;
    ~Stmt() { sqlite3_finalize(stmt); }
};

// Opens the file read-only into handle; false when it holds no events table
// or does not exist (a first run: nothing is created for it).
Result<bool> open_events(ReadOnlyDb& handle, const std::filesystem::path& file)
{
    // The error_code overload does not throw. A status failure other than "not found" goes on to
    // the open below, which reports it.
    std::error_code ec;
    if (std::filesystem::status(file, ec).type() == std::filesystem::file_type::not_found)
        return false;
    if (sqlite3_open_v2(file.c_str(), &handle.db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return fail("analytics: {} cannot be opened ({})", file.string(), db_error(handle.db));
    sqlite3* db = handle.db;
    Stmt q;
    // SQLite reads the file lazily, so a file that is not a database usually passes the open and
    // fails at this query.
    const char* sql = "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'analytics_events'";
    if (sqlite3_prepare_v2(db, sql, -1, &q.stmt, nullptr) != SQLITE_OK)
        return fail("analytics: {} cannot be read ({})", file.string(), db_error(db));
    const int rc = sqlite3_step(q.stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        return fail("analytics: {} cannot be read ({})", file.string(), db_error(db));
    // A row means the table exists; running to the end without one means the database lacks it,
    // which is not an error.
    return rc == SQLITE_ROW;
}

// "<mode>_level_<n>_<step>" split up; nullopt for any other name.
struct LevelEvent {
    std::string mode;
    int level;
    int step; // index into funnel_steps
};

// The position in this list is the step index, and the report prints its columns in the same
// order: starts, pauses, completions, fails. Reordering one means reordering the other, and a
// fifth step also needs the loop bound and the count array changed.
constexpr std::string_view funnel_steps[] = { "start", "pause", "complete", "fail" };
constexpr std::string_view known_modes[] = { "easy", "medium", "hard" };

// Splits from the left: "easy_level_12_complete" gives mode "easy", the rest "12_complete", level
// 12 and step 2. The mode need not be one of known_modes; those only affect sorting.
std::optional<LevelEvent> parse_level_event(std::string_view name)
{
    const auto marker = name.find("_level_");
    if (marker == std::string_view::npos || marker == 0)
        return std::nullopt;
    const auto mode = name.substr(0, marker);
    // A prefix with an underscore, as in "my_mode_level_1_start", is not taken as a mode, so such
    // a name is counted among the other events.
    if (mode.find('_') != std::string_view::npos)
        return std::nullopt;
    // 7 is the length of "_level_".
    const auto rest = name.substr(marker + 7);
    const auto sep = rest.find('_');
    if (sep == std::string_view::npos || sep == 0)
        return std::nullopt;
    const auto digits = rest.substr(0, sep);
    // from_chars would accept a leading minus, so "-1" has to be turned away here.
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    int level = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), level);
    // Digits too large for an int fail here with a range error, and the event is then reported
    // under its full name.
    if (ec != std::errc {} || end != digits.data() + digits.size())
        return std::nullopt;
    // Everything after the separator must match a step exactly; "complete_fast" matches none.
    const auto step = rest.substr(sep + 1);
    for (int i = 0; i < 4; ++i)
        if (step == funnel_steps[i])
            return LevelEvent { std::string(mode), level, i };
    return std::nullopt;
}

int mode_rank(std::string_view mode)
{
    for (int i = 0; i < 3; ++i)
        if (mode == known_modes[i])
            return i;
    // One past the last known mode, so unknown modes sort after easy, medium and hard.
    return 3;
}

} // namespace

void Analytics::DbCloser::operator()(sqlite3* db) const
{
    // close_v2 puts off the real close while statements are still open, so the order in which
    // connection and statement are destroyed does not matter.
    sqlite3_close_v2(db);
}
void Analytics::StmtFinalizer::operator()(sqlite3_stmt* stmt) const
{
    sqlite3_finalize(stmt);
}

// Touches no file: the database is opened by the first event that has to be saved.
Analytics::Analytics(std::filesystem::path db, std::string session_id)
    : m_db_file(std::move(db))
    , m_session(std::move(session_id))
{
}

Analytics::~Analytics() = default;
Analytics::Analytics(Analytics&&) noexcept = default;
Analytics& Analytics::operator=(Analytics&&) noexcept = default;

void Analytics::log_event(std::string_view name)
{
    add({ std::string(name), {}, m_now });
}

void Analytics::log_event(std::string_view name, std::string_view param, int value)
{
    add({ std::string(name), { { std::string(param), value } }, m_now });
}

void Analytics::log_custom(std::string_view name, EventParams params)
{
    add({ std::string(name), std::move(params), m_now });
}

void Analytics::update(double real_dt)
{
    // A negative step counts as zero, so event times never run backwards.
    m_now += std::max(0.0, real_dt);
}

void Analytics::add(AnalyticsEvent event)
{
    if (event.name.empty()) {
        logger()->warn("analytics: an event without a name was dropped");
        return;
    }
    // Appended before saving, so the event stays in memory and counts as unsaved if the write
    // fails.
    m_events.push_back(std::move(event));
    save();
}

void Analytics::save()
{
    // Without a path events live only in memory, and m_saved stays where it is.
    if (m_db_file.empty())
        return;
    // Taken before the write moves m_saved, and it includes the event just added: after three
    // failed events, a fourth that succeeds reports 4.
    const std::size_t held_back = m_events.size() - m_saved;
    if (auto written = write_unsaved(); !written) {
        // Start afresh next time: the file may have been fixed or replaced.
        m_insert.reset();
        m_db.reset();
        // Warns once per outage; m_failing silences the retries until a write succeeds.
        if (!m_failing)
            logger()->warn("{}; events are kept in memory and writing is retried with each event",
                written.error().message);
        m_failing = true;
        return;
    }
    if (m_failing)
        logger()->info(
            "analytics: writing to {} again; {} held-back event(s) saved", m_db_file.string(), held_back);
    m_failing = false;
}

Result<void> Analytics::open_db()
{
    sqlite3* raw = nullptr;
    const int rc
        = sqlite3_open_v2(m_db_file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // Owned before the result is checked, because a failed open can still return a handle. That
    // handle also stays open long enough for db_error to read its message.
    m_db.reset(raw);
    if (rc != SQLITE_OK)
        return fail("analytics: {} cannot be opened ({})", m_db_file.string(), db_error(raw));
    // The store owns the journal mode (WAL natively) and runs checkpoints at
    // scene loads; this connection must not trigger one in the middle of play.
    // Events need not survive a power cut, so NORMAL durability is enough.
    const char* setup = "PRAGMA wal_autocheckpoint = 0; PRAGMA synchronous = NORMAL;";
    if (sqlite3_exec(raw, setup, nullptr, nullptr, nullptr) != SQLITE_OK
        || sqlite3_exec(raw, create_table, nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail("analytics: {} cannot be written ({})", m_db_file.string(), db_error(raw));
    sqlite3_stmt* stmt = nullptr;
    const char* insert
        = "INSERT INTO analytics_events (session, real_time, name, params) VALUES (?, ?, ?, ?)";
    if (sqlite3_prepare_v2(raw, insert, -1, &stmt, nullptr) != SQLITE_OK)
        return fail("analytics: {} cannot be written ({})", m_db_file.string(), db_error(raw));
    // Set last, so a non-null m_insert means that the connection, its settings and the table are
    // all ready; write_unsaved tests nothing else.
    m_insert.reset(stmt);
    return {};
}

// Inserts the events from m_saved onwards. m_saved moves only after the commit, so after any
// failure the next call starts again from the same event.
Result<void> Analytics::write_unsaved()
{
    if (!m_insert)
        if (auto opened = open_db(); !opened)
            return opened;
    sqlite3* db = m_db.get();
    auto failed = [&] {
        // Copied before the rollback, which would replace the connection's error message. The
        // rollback's own result is ignored, since a failed BEGIN leaves no transaction to undo.
        const std::string why = db_error(db);
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return fail("analytics: {} cannot be written ({})", m_db_file.string(), why);
    };
    // One transaction, so held-back events go in all together or not at all.
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return failed();
    sqlite3_stmt* stmt = m_insert.get();
    for (std::size_t i = m_saved; i < m_events.size(); ++i) {
        const auto& e = m_events[i];
        const std::string params = params_json(e.params);
        // SQLite refuses new bindings on a statement that has been stepped and not reset.
        sqlite3_reset(stmt);
        // SQLITE_TRANSIENT makes SQLite copy the text. The bindings outlast the loop body, while
        // params is destroyed at the end of each pass.
        sqlite3_bind_text(stmt, 1, m_session.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(stmt, 2, e.real_time);
        sqlite3_bind_text(stmt, 3, e.name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 4, params.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(stmt) != SQLITE_DONE)
            return failed();
    }
    sqlite3_reset(stmt);
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        return failed();
    // FIXME: on the web the file reaches IndexedDB only with the store's next
    // coalesced sync; analytics does not ask for one of its own yet.
    m_saved = m_events.size();
    return {};
}

std::string make_session_id(std::uint64_t seed)
{
    // The standard fixes this generator's output, so a seed gives the same 16-digit, zero-padded
    // id on every platform.
    std::mt19937_64 rng(seed);
    return fmt::format("{:016x}", rng());
}

Result<std::vector<StoredEvent>> read_events(const std::filesystem::path& file)
{
    ReadOnlyDb handle;
    auto table = open_events(handle, file);
    if (!table)
        return tl::unexpected(table.error());
    std::vector<StoredEvent> out;
    // A missing file or table gives an empty list, not an error.
    if (!*table)
        return out;
    // One row per event and parameter; events without parameters come once
    // with a NULL key.
    Stmt q;
    // Ordering by event and then by parameter keeps the rows of one event together, which the loop
    // below relies on, and returns parameters in the order they were written.
    const char* sql = R"(
        SELECT e.id, e.session, e.real_time, e.name, p.key, p.value
        FROM analytics_events e LEFT JOIN json_each(e.params) p
        ORDER BY e.id, p.id)";
    if (sqlite3_prepare_v2(handle.db, sql, -1, &q.stmt, nullptr) != SQLITE_OK)
        return fail("analytics: {} cannot be read ({})", file.string(), db_error(handle.db));
    // Ids that SQLite assigns start at 1, so -1 makes the first row open a new event.
    sqlite3_int64 last_id = -1;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(q.stmt)) == SQLITE_ROW) {
        const sqlite3_int64 id = sqlite3_column_int64(q.stmt, 0);
        // An event with two parameters arrives as two rows: the first creates it and adds one
        // parameter, the second only adds the other.
        if (id != last_id) {
            out.push_back(
                { column_text(q.stmt, 1), { column_text(q.stmt, 3), {}, sqlite3_column_double(q.stmt, 2) } });
            last_id = id;
        }
        if (sqlite3_column_type(q.stmt, 4) != SQLITE_NULL)
            out.back().event.params.emplace_back(column_text(q.stmt, 4), sqlite3_column_int(q.stmt, 5));
    }
    // The loop also stops on errors; anything but SQLITE_DONE discards the rows read so far
    // instead of returning a partial list.
    if (rc != SQLITE_DONE)
        return fail("analytics: {} cannot be read ({})", file.string(), db_error(handle.db));
    return out;
}

Result<std::string> analytics_report(const std::filesystem::path& file)
{
    ReadOnlyDb handle;
    auto table = open_events(handle, file);
    if (!table)
        return tl::unexpected(table.error());

    std::string out = fmt::format("Analytics report: {}\n", file.string());
    if (!*table)
        return out + "No analytics events recorded.\n";

    Stmt q;
    const char* sql = "SELECT name, COUNT(*) FROM analytics_events GROUP BY name";
    if (sqlite3_prepare_v2(handle.db, sql, -1, &q.stmt, nullptr) != SQLITE_OK)
        return fail("analytics: {} cannot be read ({})", file.string(), db_error(handle.db));

    using Funnel = std::map<int, std::array<long long, 4>>; // level -> counts per step
    // Modes of equal rank compare by name. Without that, all unknown modes would be equal keys and
    // the map would merge their funnels.
    auto by_mode = [](const std::string& a, const std::string& b) {
        const int ra = mode_rank(a), rb = mode_rank(b);
        return ra != rb ? ra < rb : a < b;
    };
    std::map<std::string, Funnel, decltype(by_mode)> funnels(by_mode);
    std::map<std::string, long long> others;
    long long total = 0;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(q.stmt)) == SQLITE_ROW) {
        const std::string name = column_text(q.stmt, 0);
        const long long count = sqlite3_column_int64(q.stmt, 1);
        total += count;
        // A level seen for the first time starts with four zero counts. Adding matters because
        // different names can meet in one cell: "easy_level_1_start" and "easy_level_01_start"
        // both count as level 1.
        if (const auto level = parse_level_event(name))
            funnels[level->mode][level->level][static_cast<std::size_t>(level->step)] += count;
        else
            others[name] += count;
    }
    if (rc != SQLITE_DONE)
        return fail("analytics: {} cannot be read ({})", file.string(), db_error(handle.db));

    Stmt sessions;
    // Stays 0 if the query below fails; the rest of the report is still produced.
    long long session_count = 0;
    if (sqlite3_prepare_v2(
            handle.db, "SELECT COUNT(DISTINCT session) FROM analytics_events", -1, &sessions.stmt, nullptr)
            == SQLITE_OK
        && sqlite3_step(sessions.stmt) == SQLITE_ROW)
        session_count = sqlite3_column_int64(sessions.stmt, 0);

    out += fmt::format("{} event(s) in {} session(s)\n", total, session_count);
    for (const auto& [mode, funnel] : funnels) {
        out += fmt::format("\nLevel funnel: {}\n", mode);
        // Uses the same column widths as the rows below, so the two formats must change together.
        out += fmt::format(
            "{:>6} {:>8} {:>8} {:>12} {:>8}\n", "level", "starts", "pauses", "completions", "fails");
        for (const auto& [level, counts] : funnel)
            out += fmt::format(
                "{:>6} {:>8} {:>8} {:>12} {:>8}\n", level, counts[0], counts[1], counts[2], counts[3]);
    }
    if (!others.empty()) {
        // The starting width leaves room for the "name" heading when all names are shorter.
        std::size_t width = 5;
        for (const auto& [name, count] : others)
            width = std::max(width, name.size());
        // The nested braces take the width as the argument after the text, so the name column fits
        // the longest name.
        out += fmt::format("\nOther events\n{:<{}} {:>8}\n", "name", width, "count");
        for (const auto& [name, count] : others)
            out += fmt::format("{:<{}} {:>8}\n", name, width, count);
    }
    return out;
}

} // namespace engine::services

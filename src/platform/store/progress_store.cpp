#include "platform/store/progress_store.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <ctime>
#include <system_error>

#include <sqlite3.h>
#include <unistd.h>

#include "platform/core/log.h"
#include "platform/store/data_dir.h"

namespace engine::store {

// The outcome of one attempt to open the file: a store, or why not and
// whether the file itself is unusable (broken or unreadable: then it is moved
// aside and a fresh one starts) or merely busy right now (locked: an error).
struct ProgressStore::Attempt {
    std::optional<ProgressStore> store;
    bool unusable = false;
    std::string reason;
};

namespace {

namespace fs = std::filesystem;

// Type codes as stored in the table's type column; saved data depends on them.
constexpr int type_code(Type t)
{
    switch (t) {
    case Type::Int:
        return 0;
    case Type::Float:
        return 1;
    case Type::Text:
        return 2;
    }
    return -1;
}

Type type_of_value(const Value& v)
{
    if (std::holds_alternative<int>(v))
        return Type::Int;
    if (std::holds_alternative<float>(v))
        return Type::Float;
    return Type::Text;
}

// Broken, or not even readable (a file that is only not writable opens
// read-only instead).
bool is_unusable(sqlite3* db, int rc)
{
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB
        || (primary == SQLITE_CANTOPEN && db != nullptr && sqlite3_system_errno(db) == EACCES);
}

// Error messages start with the module; log lines get it from the logger.
std::string_view without_module(std::string_view message)
{
    constexpr std::string_view prefix = "store: ";
    return message.starts_with(prefix) ? message.substr(prefix.size()) : message;
}

constexpr const char* session_only_notice
    = "Progress cannot be saved on this device: it is kept until the game closes.";
constexpr const char* held_back_notice
    = "Progress could not be saved: it is kept while the game runs and saved once saving works again.";

std::string local_timestamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm tm {};
    localtime_r(&now, &tm);
    char buf[32];
    const std::size_t n = std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return std::string(buf, n);
}

// Renames the unusable file or directory (and its write-ahead log, so the
// kept copy opens with it and the fresh store does not replay it) to
// <name>.<time>.bad.
Result<fs::path> move_aside(const fs::path& file, std::string_view why)
{
    const std::string stamp = local_timestamp();
    fs::path bad;
    std::error_code ec;
    for (int n = 1;; ++n) {
        const std::string suffix = n == 1 ? stamp : fmt::format("{}-{}", stamp, n);
        bad = file;
        bad += "." + suffix + ".bad";
        if (!fs::exists(bad, ec) && !fs::exists(fs::path(bad.string() + "-wal"), ec))
            break;
    }
    fs::rename(file, bad, ec);
    if (ec)
        return fail("store: {} is unusable ({}) and cannot be moved aside to {}: {}", file.string(), why,
            bad.string(), ec.message());
    const fs::path wal = file.string() + "-wal";
    if (fs::exists(wal, ec))
        fs::rename(wal, bad.string() + "-wal", ec);
    fs::remove(file.string() + "-shm", ec); // an index of the log, rebuilt on open
    return bad;
}

// Reads the progress table into values; rows of an unknown type or with a
// value of the wrong kind are counted in skipped. SQLITE_DONE on success.
template <class Map> int load_values(sqlite3* db, Map& values, int& skipped)
{
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT key, type, value FROM progress", -1, &s, nullptr);
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> stmt(s, sqlite3_finalize);
    if (rc != SQLITE_OK)
        return rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        std::string k(key ? key : "", static_cast<std::size_t>(sqlite3_column_bytes(s, 0)));
        const int code = sqlite3_column_int(s, 1);
        const int storage = sqlite3_column_type(s, 2);
        if (code == type_code(Type::Int) && storage == SQLITE_INTEGER) {
            const sqlite3_int64 v = sqlite3_column_int64(s, 2);
            if (v >= INT_MIN && v <= INT_MAX) {
                values.emplace(std::move(k), Value(static_cast<int>(v)));
                continue;
            }
        } else if (code == type_code(Type::Float) && (storage == SQLITE_FLOAT || storage == SQLITE_INTEGER)) {
            values.emplace(std::move(k), Value(static_cast<float>(sqlite3_column_double(s, 2))));
            continue;
        } else if (code == type_code(Type::Text) && storage == SQLITE_TEXT) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 2));
            values.emplace(std::move(k),
                Value(std::string(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(s, 2)))));
            continue;
        }
        ++skipped;
    }
    return rc;
}

} // namespace

void ProgressStore::CloseDb::operator()(sqlite3* db) const
{
    // _v2 so a connection closed before its statements (move assignment)
    // closes once the last statement is finalized.
    sqlite3_close_v2(db);
}

void ProgressStore::FinalizeStmt::operator()(sqlite3_stmt* stmt) const
{
    sqlite3_finalize(stmt);
}

ProgressStore::ProgressStore(fs::path file, Db db, Stmt upsert, Cache cache)
    : m_file(std::move(file))
    , m_db(std::move(db))
    , m_upsert(std::move(upsert))
    , m_cache(std::move(cache))
{
}

ProgressStore::ProgressStore(ProgressStore&&) noexcept = default;
ProgressStore& ProgressStore::operator=(ProgressStore&&) noexcept = default;
ProgressStore::~ProgressStore() = default;

ProgressStore::Attempt ProgressStore::try_open(const fs::path& file)
{
    Attempt out;
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(
        file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    Db db(raw);
    auto failed = [&](int code, std::string reason) {
        out.unusable = is_unusable(db.get(), code);
        out.reason = std::move(reason);
        return std::move(out);
    };
    auto sqlite_failed = [&](int code) { return failed(code, sqlite3_errmsg(db.get())); };
    if (rc != SQLITE_OK)
        return db ? sqlite_failed(rc) : failed(rc, sqlite3_errstr(rc));
    sqlite3_extended_result_codes(db.get(), 1);
    // Until the file proves to be ours, closing must not checkpoint into it
    // or delete its log: a rejected file is kept as it was found.
    auto keep_on_close = [&](int keep) {
        sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, keep, nullptr);
        sqlite3_file_control(db.get(), "main", SQLITE_FCNTL_PERSIST_WAL, &keep);
    };
    keep_on_close(1);

    auto prepare = [&](const char* sql, Stmt& stmt, unsigned flags = 0) {
        sqlite3_stmt* s = nullptr;
        const int code = sqlite3_prepare_v3(db.get(), sql, -1, flags, &s, nullptr);
        stmt.reset(s);
        return code;
    };

    // Read-only checks first, so a file that turns out not to be ours is
    // kept exactly as it was found (its journal mode included).
    Stmt stmt;
    if (rc = prepare("PRAGMA quick_check", stmt); rc != SQLITE_OK)
        return sqlite_failed(rc);
    rc = sqlite3_step(stmt.get());
    if (rc != SQLITE_ROW)
        return sqlite_failed(rc);
    if (const auto* text = sqlite3_column_text(stmt.get(), 0);
        text == nullptr || std::string_view(reinterpret_cast<const char*>(text)) != "ok")
        return failed(SQLITE_CORRUPT,
            fmt::format("quick check: {}", text ? reinterpret_cast<const char*>(text) : "no answer"));

    // The schema: (key TEXT PRIMARY KEY, type INTEGER, value). Other tables
    // in the file belong to other modules and are left alone.
    if (rc = prepare("PRAGMA table_info(progress)", stmt); rc != SQLITE_OK)
        return sqlite_failed(rc);
    std::vector<std::pair<std::string, int>> columns; // name, primary-key position
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 1));
        columns.emplace_back(name ? name : "", sqlite3_column_int(stmt.get(), 5));
    }
    if (rc != SQLITE_DONE)
        return sqlite_failed(rc);
    stmt.reset();
    const bool fresh = columns.empty();
    if (!fresh) {
        const std::vector<std::pair<std::string, int>> expected { { "key", 1 }, { "type", 0 },
            { "value", 0 } };
        if (columns != expected)
            return failed(SQLITE_CORRUPT, "the progress table has another shape");
    }

    Cache cache;
    auto load = [&] {
        int skipped = 0;
        const int code = fresh ? SQLITE_DONE : load_values(db.get(), cache, skipped);
        if (skipped > 0)
            log::get("store")->warn(
                "{}: {} entries with an unknown type or a mismatched value ignored; they read "
                "as missing until written again",
                file.string(), skipped);
        return code;
    };

    // A file that opens read-only (its permissions) still gives its values
    // for this session.
    if (sqlite3_db_readonly(db.get(), "main") == 1) {
        if (rc = load(); rc != SQLITE_DONE)
            return sqlite_failed(rc);
        out.store.emplace(
            make_session_only(file, std::move(cache), fmt::format("{} is read-only", file.string())));
        return out;
    }

    keep_on_close(0);

#ifdef __EMSCRIPTEN__
    // Browsers have no shared memory for a write-ahead log.
    const char* journal = "PRAGMA journal_mode=DELETE";
    const std::string_view wanted = "delete";
#else
    const char* journal = "PRAGMA journal_mode=WAL";
    const std::string_view wanted = "wal";
#endif
    if (rc = prepare(journal, stmt); rc != SQLITE_OK)
        return sqlite_failed(rc);
    if (rc = sqlite3_step(stmt.get()); rc != SQLITE_ROW)
        return sqlite_failed(rc);
    const auto* mode = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0));
    const std::string got = mode ? mode : "";
    stmt.reset();
    if (got != wanted)
        log::get("store")->warn(
            "{}: journal mode {} unavailable, using {}; writes may be slower", file.string(), wanted, got);

    // NORMAL in WAL mode: a commit survives the process being killed, not a
    // power cut, at a tenth of FULL's cost. Checkpoints run only on request.
    const char* setup = "PRAGMA synchronous=NORMAL; PRAGMA wal_autocheckpoint=0;";
    if (rc = sqlite3_exec(db.get(), setup, nullptr, nullptr, nullptr); rc != SQLITE_OK)
        return sqlite_failed(rc);
    if (fresh) {
        const char* create
            = "CREATE TABLE progress (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)"
              " WITHOUT ROWID";
        if (rc = sqlite3_exec(db.get(), create, nullptr, nullptr, nullptr); rc != SQLITE_OK)
            return sqlite_failed(rc);
    }
    if (rc = load(); rc != SQLITE_DONE)
        return sqlite_failed(rc);

    Stmt upsert;
    const char* sql = "INSERT INTO progress (key, type, value) VALUES (?1, ?2, ?3)"
                      " ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value";
    if (rc = prepare(sql, upsert, SQLITE_PREPARE_PERSISTENT); rc != SQLITE_OK)
        return sqlite_failed(rc);

    out.store.emplace(ProgressStore(file, std::move(db), std::move(upsert), std::move(cache)));
    return out;
}

Result<ProgressStore> ProgressStore::open(const fs::path& file)
{
    if (auto dir = ensure_dir(file.parent_path()); !dir)
        return tl::unexpected(dir.error());
    std::error_code ec;
    const auto status = fs::status(file, ec); // through a link: what SQLite would open
    std::string unusable;
    if (fs::is_directory(status)) {
        unusable = "a directory is in its place";
    } else if (fs::exists(status) && !fs::is_regular_file(status)) {
        unusable = "not a regular file";
    } else {
        Attempt first = try_open(file);
        if (first.store)
            return std::move(*first.store);
        if (!first.unusable)
            return fail("store: cannot open {}: {}", file.string(), first.reason);
        unusable = std::move(first.reason);
    }

    auto bad = move_aside(file, unusable);
    if (!bad)
        return tl::unexpected(bad.error());
    log::get("store")->warn(
        "{} unusable ({}); moved to {}, starting fresh", file.string(), unusable, bad->string());

    Attempt second = try_open(file);
    if (second.store)
        return std::move(*second.store);
    return fail("store: cannot open a fresh {}: {}", file.string(), second.reason);
}

ProgressStore ProgressStore::open_or_session_only(const fs::path& file)
{
    auto opened = open(file);
    if (opened)
        return std::move(*opened);
    // The file may still be readable (a read-only directory, another process
    // holding it): the player keeps seeing their progress.
    std::error_code ec;
    Cache values;
    if (fs::is_regular_file(file, ec))
        if (auto read = read_only_values(file))
            values = std::move(*read);
    return make_session_only(file, std::move(values), std::string(without_module(opened.error().message)));
}

ProgressStore ProgressStore::session_only(std::string reason)
{
    return make_session_only({}, {}, std::move(reason));
}

ProgressStore ProgressStore::make_session_only(fs::path file, Cache cache, std::string reason)
{
    if (cache.empty())
        log::get("store")->error("{}; progress is kept for this session only", reason);
    else
        log::get("store")->error(
            "{}; its {} saved value(s) read, changes are kept for this session only", reason, cache.size());
    ProgressStore store(std::move(file), {}, {}, std::move(cache));
    store.m_session_only = true;
    store.m_session_reason = std::move(reason);
    store.m_notice = Notice::Due;
    return store;
}

std::optional<ProgressStore::Cache> ProgressStore::read_only_values(const fs::path& file)
{
    auto read = [](const std::string& name, int flags) -> std::optional<Cache> {
        sqlite3* raw = nullptr;
        const int rc = sqlite3_open_v2(name.c_str(), &raw, flags | SQLITE_OPEN_NOMUTEX, nullptr);
        Db db(raw);
        Cache values;
        int skipped = 0;
        if (rc != SQLITE_OK || load_values(db.get(), values, skipped) != SQLITE_DONE)
            return std::nullopt;
        return values;
    };
    if (auto values = read(file.string(), SQLITE_OPEN_READONLY))
        return values;
    // A log's index cannot be made in a read-only directory. Without a log
    // the file holds every committed value and reads as a plain file; and no
    // one can be writing it there (it would need a log).
    std::error_code ec;
    const fs::path dir = file.has_parent_path() ? file.parent_path() : fs::path(".");
    if (::access(dir.c_str(), W_OK) == 0 || fs::exists(file.string() + "-wal", ec) || ec)
        return std::nullopt;
    std::string uri = "file:";
    for (const char c : file.string()) {
        if (c == '%' || c == '?' || c == '#')
            uri += fmt::format("%{:02X}", static_cast<unsigned char>(c));
        else
            uri += c;
    }
    return read(uri + "?immutable=1", SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
}

const Value* ProgressStore::find(std::string_view key) const
{
    const auto it = m_cache.find(key);
    return it == m_cache.end() ? nullptr : &it->second;
}

int ProgressStore::get_int(std::string_view key, int fallback) const
{
    const Value* v = find(key);
    const int* i = v ? std::get_if<int>(v) : nullptr;
    return i ? *i : fallback;
}

float ProgressStore::get_float(std::string_view key, float fallback) const
{
    const Value* v = find(key);
    const float* f = v ? std::get_if<float>(v) : nullptr;
    return f ? *f : fallback;
}

std::string ProgressStore::get_text(std::string_view key, std::string_view fallback) const
{
    const Value* v = find(key);
    const std::string* s = v ? std::get_if<std::string>(v) : nullptr;
    return s ? *s : std::string(fallback);
}

bool ProgressStore::has_key(std::string_view key) const
{
    return find(key) != nullptr;
}

std::optional<Type> ProgressStore::type_of(std::string_view key) const
{
    const Value* v = find(key);
    if (v == nullptr)
        return std::nullopt;
    return type_of_value(*v);
}

Result<void> ProgressStore::set_int(std::string_view key, int value)
{
    return write(key, Value(value));
}

Result<void> ProgressStore::set_float(std::string_view key, float value)
{
    return write(key, Value(value));
}

Result<void> ProgressStore::set_text(std::string_view key, std::string_view value)
{
    return write(key, Value(std::string(value)));
}

Result<void> ProgressStore::set(std::string_view key, Value value)
{
    return write(key, std::move(value));
}

Result<void> ProgressStore::write(std::string_view key, Value value)
{
    if (!m_db && !m_session_only)
        return fail("store: cannot save '{}': this store was moved from", key);
    auto where = [&] { return m_file.empty() ? std::string() : " to " + m_file.string(); };
    if (const float* f = std::get_if<float>(&value); f && std::isnan(*f))
        return fail("store: cannot save '{}'{}: NaN is not a storable number", key, where());
    if (key.size() > INT_MAX
        || (std::holds_alternative<std::string>(value) && std::get<std::string>(value).size() > INT_MAX))
        return fail("store: cannot save '{}'{}: too long", key, where());

    // The value reads back whatever happens to the file: the game plays on.
    if (auto it = m_cache.find(key); it != m_cache.end())
        it->second = std::move(value);
    else
        m_cache.emplace(std::string(key), std::move(value));

    if (m_session_only)
        return fail("store: '{}' is kept for this session only: {}", key, m_session_reason);
    if (std::string why = save(key); !why.empty()) {
        held_back(key, why);
        return fail("store: cannot save '{}'{}: {}; it is kept for this session only, unless a later "
                    "save succeeds",
            key, where(), why);
    }
    if (m_after_write)
        m_after_write();
    return {};
}

std::string ProgressStore::upsert(std::string_view key, const Value& value)
{
    sqlite3_stmt* s = m_upsert.get();
    sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    sqlite3_bind_int(s, 2, type_code(type_of_value(value)));
    if (const int* i = std::get_if<int>(&value))
        sqlite3_bind_int(s, 3, *i);
    else if (const float* f = std::get_if<float>(&value))
        sqlite3_bind_double(s, 3, static_cast<double>(*f));
    else {
        const auto& text = std::get<std::string>(value);
        sqlite3_bind_text(s, 3, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
    }
    const int rc = sqlite3_step(s);
    std::string why = rc == SQLITE_DONE ? std::string() : std::string(sqlite3_errmsg(m_db.get()));
    sqlite3_reset(s);
    sqlite3_clear_bindings(s); // the bound text is borrowed
    return why;
}

std::string ProgressStore::save(std::optional<std::string_view> key)
{
    if (m_unsaved.empty()) // the common case: one statement, its own transaction
        return key ? upsert(*key, *find(*key)) : std::string();

    // Held-back values go in with this one, all or none, so the file never
    // holds a newer value next to an older held-back one it overtook.
    sqlite3* db = m_db.get();
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return sqlite3_errmsg(db);
    std::string why = key ? upsert(*key, *find(*key)) : std::string();
    for (const auto& k : m_unsaved)
        if (why.empty())
            why = upsert(k, *find(k));
    if (why.empty() && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        why = sqlite3_errmsg(db);
    if (!why.empty()) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr); // may have ended already
        return why;
    }
    log::get("store")->info("saving to {} again; {} held-back value(s) saved", m_file.string(),
        m_unsaved.size() - (key && m_unsaved.contains(*key) ? 1 : 0));
    m_unsaved.clear();
    return {};
}

void ProgressStore::held_back(std::string_view key, const std::string& why)
{
    if (m_unsaved.empty())
        log::get("store")->warn("cannot save to {} ({}); progress is kept for this session and saving is "
                                "retried with each write and at scene loads",
            m_file.string(), why);
    if (!m_unsaved.contains(key))
        m_unsaved.emplace(key);
    if (m_notice == Notice::None)
        m_notice = Notice::Due;
}

bool ProgressStore::is_durable() const
{
    return m_db && !m_session_only && m_unsaved.empty();
}

std::optional<std::string> ProgressStore::take_not_durable_notice()
{
    if (m_notice != Notice::Due)
        return std::nullopt;
    m_notice = Notice::Given;
    return m_session_only ? session_only_notice : held_back_notice;
}

std::vector<std::pair<std::string, Value>> ProgressStore::entries() const
{
    std::vector<std::pair<std::string, Value>> out(m_cache.begin(), m_cache.end());
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return out;
}

Result<void> ProgressStore::checkpoint()
{
    if (m_session_only)
        return {};
    if (!m_db)
        return fail("store: cannot checkpoint: this store was moved from");
    // A failed retry was said when the values were first held back.
    if (!m_unsaved.empty() && save(std::nullopt).empty() && m_after_write)
        m_after_write();
#ifdef __EMSCRIPTEN__
    return {};
#else
    // PASSIVE never waits on another connection; what it cannot copy now
    // stays in the log for the next checkpoint.
    const int rc
        = sqlite3_wal_checkpoint_v2(m_db.get(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    if (rc != SQLITE_OK)
        return fail("store: checkpoint of {} failed: {}", m_file.string(), sqlite3_errmsg(m_db.get()));
    return {};
#endif
}

void ProgressStore::set_after_write(std::function<void()> hook)
{
    m_after_write = std::move(hook);
}

} // namespace engine::store

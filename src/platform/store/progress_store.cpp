#include "platform/store/progress_store.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <ctime>
#include <system_error>

#include <sqlite3.h>

#include "platform/core/log.h"
#include "platform/store/data_dir.h"

namespace engine::store {

// The outcome of one attempt to open the file: a store, or why not and
// whether the file itself is broken (then it is moved aside and a fresh one
// starts) or merely unusable right now (locked, unreadable: an error).
struct ProgressStore::Attempt {
    std::optional<ProgressStore> store;
    bool corrupt = false;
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

bool is_corruption(int rc)
{
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

std::string local_timestamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm tm {};
    localtime_r(&now, &tm);
    char buf[32];
    const std::size_t n = std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return std::string(buf, n);
}

// Renames the broken file (and its write-ahead log, so the kept copy opens
// with it and the fresh store does not replay it) to <name>.<time>.bad.
Result<fs::path> move_aside(const fs::path& file)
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
        return fail("store: {} is unreadable and cannot be moved aside to {}: {}", file.string(),
            bad.string(), ec.message());
    const fs::path wal = file.string() + "-wal";
    if (fs::exists(wal, ec))
        fs::rename(wal, bad.string() + "-wal", ec);
    fs::remove(file.string() + "-shm", ec); // an index of the log, rebuilt on open
    return bad;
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
        out.corrupt = is_corruption(code);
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
    if (sqlite3_db_readonly(db.get(), "main") == 1)
        log::get("store")->warn("{} is read-only; progress will not be saved", file.string());

    Cache cache;
    int skipped = 0;
    if (rc = prepare("SELECT key, type, value FROM progress", stmt); rc != SQLITE_OK)
        return sqlite_failed(rc);
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        sqlite3_stmt* s = stmt.get();
        const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        std::string k(key ? key : "", static_cast<std::size_t>(sqlite3_column_bytes(s, 0)));
        const int code = sqlite3_column_int(s, 1);
        const int storage = sqlite3_column_type(s, 2);
        if (code == type_code(Type::Int) && storage == SQLITE_INTEGER) {
            const sqlite3_int64 v = sqlite3_column_int64(s, 2);
            if (v >= INT_MIN && v <= INT_MAX) {
                cache.emplace(std::move(k), Value(static_cast<int>(v)));
                continue;
            }
        } else if (code == type_code(Type::Float) && (storage == SQLITE_FLOAT || storage == SQLITE_INTEGER)) {
            cache.emplace(std::move(k), Value(static_cast<float>(sqlite3_column_double(s, 2))));
            continue;
        } else if (code == type_code(Type::Text) && storage == SQLITE_TEXT) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 2));
            cache.emplace(std::move(k),
                Value(std::string(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(s, 2)))));
            continue;
        }
        ++skipped;
    }
    if (rc != SQLITE_DONE)
        return sqlite_failed(rc);
    stmt.reset();
    if (skipped > 0)
        log::get("store")->warn(
            "{}: {} entries with an unknown type or a mismatched value ignored; they read "
            "as missing until written again",
            file.string(), skipped);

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
    const auto status = fs::symlink_status(file, ec);
    if (fs::is_directory(status))
        return fail("store: {} is a directory, not a store file; progress cannot be saved", file.string());
    if (fs::exists(status) && !fs::is_regular_file(status) && !fs::is_symlink(status))
        return fail("store: {} is not a regular file; progress cannot be saved", file.string());

    Attempt first = try_open(file);
    if (first.store)
        return std::move(*first.store);
    if (!first.corrupt)
        return fail("store: cannot open {}: {}", file.string(), first.reason);

    auto bad = move_aside(file);
    if (!bad)
        return tl::unexpected(bad.error());
    log::get("store")->warn(
        "{} unreadable ({}); moved to {}, starting fresh", file.string(), first.reason, bad->string());

    Attempt second = try_open(file);
    if (second.store)
        return std::move(*second.store);
    return fail("store: cannot open a fresh {}: {}", file.string(), second.reason);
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
    if (!m_db)
        return fail("store: cannot save '{}': this store was moved from", key);
    if (const float* f = std::get_if<float>(&value); f && std::isnan(*f))
        return fail("store: cannot save '{}' to {}: NaN is not a storable number", key, m_file.string());
    if (key.size() > INT_MAX
        || (std::holds_alternative<std::string>(value) && std::get<std::string>(value).size() > INT_MAX))
        return fail("store: cannot save '{}' to {}: too long", key, m_file.string());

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
    std::string reason = rc == SQLITE_DONE ? std::string() : std::string(sqlite3_errmsg(m_db.get()));
    sqlite3_reset(s);
    sqlite3_clear_bindings(s); // the bound text is borrowed
    if (rc != SQLITE_DONE)
        return fail("store: cannot save '{}' to {}: {}", key, m_file.string(), reason);

    if (auto it = m_cache.find(key); it != m_cache.end())
        it->second = std::move(value);
    else
        m_cache.emplace(std::string(key), std::move(value));
    if (m_after_write)
        m_after_write();
    return {};
}

std::vector<std::pair<std::string, Value>> ProgressStore::entries() const
{
    std::vector<std::pair<std::string, Value>> out(m_cache.begin(), m_cache.end());
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return out;
}

Result<void> ProgressStore::checkpoint()
{
#ifdef __EMSCRIPTEN__
    return {};
#else
    if (!m_db)
        return fail("store: cannot checkpoint: this store was moved from");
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

// src/platform/store/progress_store.h
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "platform/json/result.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {
class World;
namespace automation {
class Protocol;
}
} // namespace engine

namespace engine::store {

using Value = std::variant<int, float, std::string>;
enum class Type { Int, Float, Text };

// The player's progress: typed values under case-sensitive keys, in one
// SQLite file. Reads come from memory; a write is committed before it returns
// (natively it survives the process being killed; on the web it is durable
// once the file system sync that the after-write hook starts has finished).
// A write that cannot be committed still reads back this session, so the game
// plays on, but answers an error: a caller never takes it for saved.
class ProgressStore {
public:
    // Creates the parent directories. An unusable file (not a database, bad
    // header, failed quick check, wrong schema, unreadable, a directory or
    // another non-regular file in its place) is renamed to
    // <name>.<YYYYMMDD-HHMMSS>.bad beside it and a fresh store starts (one
    // warning line). An unusable directory, a file that cannot be moved aside
    // or a file locked by another process is an error. A file that opens
    // read-only gives a session-only store holding its values.
    // ":memory:" is SQLite's in-memory database, for tests.
    static Result<ProgressStore> open(const std::filesystem::path& file);

    // What the game runs on: open(file), or when that fails, a session-only
    // store whose reason is open's error (logged once as an error). With the
    // directory or the file read-only, the values already saved still read.
    static ProgressStore open_or_session_only(const std::filesystem::path& file);

    // A store in memory only, for when no file can be used: every write
    // reads back this session and answers an error that says so and why.
    static ProgressStore session_only(std::string reason);

    ProgressStore(ProgressStore&&) noexcept;
    ProgressStore& operator=(ProgressStore&&) noexcept;
    ProgressStore(const ProgressStore&) = delete;
    ProgressStore& operator=(const ProgressStore&) = delete;
    ~ProgressStore();

    // A missing key, or a key holding another type, reads the fallback.
    int get_int(std::string_view key, int fallback = 0) const;
    float get_float(std::string_view key, float fallback = 0.0f) const;
    std::string get_text(std::string_view key, std::string_view fallback = "") const;
    bool has_key(std::string_view key) const;
    // Empty for a missing key.
    std::optional<Type> type_of(std::string_view key) const;

    // Committed before returning; a key may change its type. A value that is
    // not committed (the file cannot be written, or the store is session-only)
    // still reads back this session and the answer is an error naming the key
    // and why; a file store saves it with the next write that works, or the
    // next checkpoint. A refused value (NaN, too long) changes nothing.
    Result<void> set_int(std::string_view key, int value);
    // NaN is refused (SQLite would store it as NULL).
    Result<void> set_float(std::string_view key, float value);
    Result<void> set_text(std::string_view key, std::string_view value);
    Result<void> set(std::string_view key, Value value);

    // Every key with its value, sorted by key.
    std::vector<std::pair<std::string, Value>> entries() const;

    // True when every value that reads back is committed to the file: false
    // for a session-only store and while values wait to be saved.
    bool is_durable() const;
    // A line to show the player, once per store, the first time it is not
    // durable (a session-only store: from the start); empty otherwise.
    std::optional<std::string> take_not_durable_notice();

    // Saves values held back by failed writes, then moves the write-ahead log
    // into the database file. Never waits on other connections. Automatic
    // checkpoints are off: call this at scene loads, never mid-play (it
    // stalls for milliseconds). The log part is a no-op on the web.
    Result<void> checkpoint();

    // Called after every successful write (the web build syncs the browser's
    // file system there). Empty switches it off.
    void set_after_write(std::function<void()> hook);

    // The store's file (a session-only store never writes it); empty for
    // session_only().
    const std::filesystem::path& file() const { return m_file; }

private:
    struct CloseDb {
        void operator()(sqlite3* db) const;
    };
    struct FinalizeStmt {
        void operator()(sqlite3_stmt* stmt) const;
    };
    using Db = std::unique_ptr<sqlite3, CloseDb>;
    using Stmt = std::unique_ptr<sqlite3_stmt, FinalizeStmt>;

    // Transparent so lookups by string_view allocate nothing.
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const { return std::hash<std::string_view> {}(key); }
    };
    using Cache = std::unordered_map<std::string, Value, KeyHash, std::equal_to<>>;

    struct Attempt; // one try at opening the file
    static Attempt try_open(const std::filesystem::path& file);

    ProgressStore(std::filesystem::path file, Db db, Stmt upsert, Cache cache);

    // Loads the values of a file that cannot be written, for a session-only
    // store; empty when it cannot be read either.
    static std::optional<Cache> read_only_values(const std::filesystem::path& file);
    static ProgressStore make_session_only(std::filesystem::path file, Cache cache, std::string reason);

    const Value* find(std::string_view key) const;
    Result<void> write(std::string_view key, Value value);
    // One upsert in the current transaction; empty on success, else why not.
    std::string upsert(std::string_view key, const Value& value);
    // Commits key's value with every held-back one; empty on success, else why not.
    std::string save(std::optional<std::string_view> key);
    void held_back(std::string_view key, const std::string& reason);

    enum class Notice { None, Due, Given };

    std::filesystem::path m_file;
    Db m_db; // declared before the statement: destroyed after it
    Stmt m_upsert;
    Cache m_cache;
    std::function<void()> m_after_write;
    bool m_session_only = false;
    std::string m_session_reason; // why a session-only store has no file to save to
    std::set<std::string, std::less<>> m_unsaved; // cached values the file lacks
    Notice m_notice = Notice::None;
};

// The store's automation ops: store (every key) and store_set
// (docs/automation.md). They act on the world's ProgressStore.
void add_automation_ops(automation::Protocol& protocol, World& world);

} // namespace engine::store

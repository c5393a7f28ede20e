// src/platform/store/progress_store.h
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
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
class ProgressStore {
public:
    // Creates the parent directories. A corrupt file (not a database, bad
    // header, failed quick check, wrong schema) is renamed to
    // <name>.<YYYYMMDD-HHMMSS>.bad beside it and a fresh store starts (one
    // warning line). An unusable directory, a directory in the file's place or
    // a file locked by another process is an error.
    static Result<ProgressStore> open(const std::filesystem::path& file);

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

    // Committed before returning; a key may change its type. On failure the
    // error names the key and the file, and the old value stays.
    Result<void> set_int(std::string_view key, int value);
    // NaN is refused (SQLite would store it as NULL).
    Result<void> set_float(std::string_view key, float value);
    Result<void> set_text(std::string_view key, std::string_view value);
    Result<void> set(std::string_view key, Value value);

    // Every key with its value, sorted by key.
    std::vector<std::pair<std::string, Value>> entries() const;

    // Moves the write-ahead log into the database file. Never waits on other
    // connections. Automatic checkpoints are off: call this at scene loads,
    // never mid-play (it stalls for milliseconds). A no-op on the web.
    Result<void> checkpoint();

    // Called after every successful write (the web build syncs the browser's
    // file system there). Empty switches it off.
    void set_after_write(std::function<void()> hook);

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

    const Value* find(std::string_view key) const;
    Result<void> write(std::string_view key, Value value);

    std::filesystem::path m_file;
    Db m_db; // declared before the statement: destroyed after it
    Stmt m_upsert;
    Cache m_cache;
    std::function<void()> m_after_write;
};

// The store's automation ops: store (every key) and store_set
// (docs/automation.md). They act on the world's ProgressStore.
void add_automation_ops(automation::Protocol& protocol, World& world);

} // namespace engine::store

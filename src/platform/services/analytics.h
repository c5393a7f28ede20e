// src/platform/services/analytics.h
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/json/result.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine::services {

using EventParams = std::vector<std::pair<std::string, int>>;

struct AnalyticsEvent {
    std::string name;
    EventParams params; // in the order given
    double real_time = 0.0; // seconds of real time since the service started

    friend bool operator==(const AnalyticsEvent&, const AnalyticsEvent&) = default;
};

// A stored event, as read back from the database.
struct StoredEvent {
    std::string session;
    AnalyticsEvent event;
};

// Stand-in analytics: every event is kept in memory for the session and
// written to the table analytics_events of the progress database, tagged
// with this launch's session id. The database is optional: an empty path
// keeps events in memory only. A table that cannot be written never stops
// the game: one log line when writing starts failing, one when it works
// again, and the held-back events are written then.
class Analytics {
public:
    Analytics(std::filesystem::path db, std::string session_id);
    ~Analytics();
    Analytics(Analytics&&) noexcept;
    Analytics& operator=(Analytics&&) noexcept;

    // An empty name is logged and dropped.
    void log_event(std::string_view name);
    // The standard one-parameter event, e.g. "level_up" with "level".
    void log_event(std::string_view name, std::string_view param, int value);
    void log_custom(std::string_view name, EventParams params);

    // Advances the event clock by real_dt seconds (negative counts as 0).
    void update(double real_dt);

    const std::vector<AnalyticsEvent>& events() const { return m_events; }
    const std::string& session_id() const { return m_session; }
    // Events not yet in the database (0 when memory-only).
    std::size_t unsaved() const { return m_db_file.empty() ? 0 : m_events.size() - m_saved; }

private:
    struct DbCloser {
        void operator()(sqlite3* db) const;
    };
    struct StmtFinalizer {
        void operator()(sqlite3_stmt* stmt) const;
    };

    void add(AnalyticsEvent event);
    void save();
    Result<void> write_unsaved();
    Result<void> open_db();

    std::filesystem::path m_db_file;
    std::string m_session;
    double m_now = 0.0;
    std::vector<AnalyticsEvent> m_events;
    std::size_t m_saved = 0; // m_events[0, m_saved) are in the database
    bool m_failing = false;
    // Declared after the connection so the statement is finalised first.
    std::unique_ptr<sqlite3, DbCloser> m_db;
    std::unique_ptr<sqlite3_stmt, StmtFinalizer> m_insert;
};

// A session id: 16 lower-case hex digits drawn from the seed.
std::string make_session_id(std::uint64_t seed);

// Every stored event, oldest first. A missing file, or one without the
// table, reads empty.
Result<std::vector<StoredEvent>> read_events(const std::filesystem::path& db);

// A text table of the stored events: per mode, the level funnel (starts,
// pauses, completions, fails by level) from names shaped
// "<mode>_level_<n>_<start|pause|complete|fail>"; every other event as a
// count by name. A missing file reports no events and is not created; an
// unreadable file is an error.
Result<std::string> analytics_report(const std::filesystem::path& db);

} // namespace engine::services

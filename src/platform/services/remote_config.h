// src/platform/services/remote_config.h
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace engine::services {

// Stand-in remote configuration: named booleans, fetched once at start-up
// from JSON objects in local files. Reading never fails: a key that is
// missing, not boolean, or read before the fetch reads false, and the log
// says so once per key.
class RemoteConfig {
public:
    // Layers the files, each later one winning key by key: the shipped
    // defaults, the player's data-directory override, then the command line's
    // --remote-config file. An empty path is skipped; a file that is missing,
    // unreadable, malformed or not an object is logged once and skipped, and
    // the others still apply. A non-boolean value is logged and reads false.
    void fetch(const std::filesystem::path& defaults, const std::filesystem::path& override_file,
        const std::filesystem::path& cli_file);

    bool get_bool(std::string_view key) const;
    // Sets a value as if fetched (automation, tests); it lasts until the next fetch.
    void set(std::string key, bool value);

    bool fetched() const { return m_fetched; }
    // Every known key; nullopt for a value that was not boolean.
    const std::map<std::string, std::optional<bool>, std::less<>>& values() const { return m_values; }

private:
    void load(const std::filesystem::path& file, bool missing_is_normal);

    bool m_fetched = false;
    std::map<std::string, std::optional<bool>, std::less<>> m_values;
    mutable std::set<std::string, std::less<>> m_reported; // keys already logged as missing
};

} // namespace engine::services

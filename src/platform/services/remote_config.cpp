/*
 * Builds one map of named booleans by laying up to three JSON files over each other, and answers
 * look-ups from it. fetch() empties the map and runs load() once per file, lowest priority first;
 * set() writes into the same map, and get_bool() turns whatever is not a stored boolean into
 * false.
 */
#include "platform/services/remote_config.h"

#include <system_error>

#include "platform/core/log.h"
#include "platform/json/json.h"

namespace engine::services {

void RemoteConfig::fetch(const std::filesystem::path& defaults, const std::filesystem::path& override_file,
    const std::filesystem::path& cli_file)
{
    // Values made by set() go as well, and with m_reported emptied a missing key can be logged
    // once more after each fetch.
    m_values.clear();
    m_reported.clear();
    load(defaults, false);
    // Most players never write an override: its absence is not news.
    load(override_file, true);
    load(cli_file, false);
    m_fetched = true;
}

void RemoteConfig::load(const std::filesystem::path& file, bool missing_is_normal)
{
    if (file.empty())
        return;
    auto logger = log::get("services");
    std::error_code ec;
    // With the error code passed in, a failed check does not throw; it returns false and the file
    // counts as missing.
    if (!std::filesystem::exists(file, ec)) {
        if (missing_is_normal)
            logger->info("remote config: no override at {}; the other files apply", file.string());
        else
            logger->warn("remote config: {} not found; skipped, the other files apply", file.string());
        return;
    }
    auto doc = content::parse_file(file, file.string());
    if (!doc) {
        logger->warn("remote config: {}; file skipped, the other files apply", doc.error().message);
        return;
    }
    if (!doc->is_object()) {
        logger->warn(
            "remote config: {} holds {} where an object of booleans belongs; file skipped, the other "
            "files apply",
            file.string(), doc->kind_name());
        return;
    }
    for (const auto& [key, value] : doc->members()) {
        if (value.is_bool()) {
            m_values[key] = value.as_bool();
            continue;
        }
        logger->warn("remote config: {}:{}: '{}' is {}, not true or false; it reads false", file.string(),
            value.line(), key, value.kind_name());
        // The empty entry still hides earlier layers: with true in the defaults and 1 in the
        // override, the key reads false, not true.
        m_values[key] = std::nullopt;
    }
}

bool RemoteConfig::get_bool(std::string_view key) const
{
    if (const auto it = m_values.find(key); it != m_values.end())
        return it->second.value_or(false);
    // insert() reports false in second when the key was already there, which keeps a per-frame
    // read from flooding the log.
    if (!m_reported.insert(std::string(key)).second)
        return false;
    if (m_fetched)
        log::get("services")->info("remote config: no value for '{}'; it reads false", key);
    else
        log::get("services")->info("remote config: '{}' read before the fetch; it reads false", key);
    return false;
}

void RemoteConfig::set(std::string key, bool value)
{
    m_values[std::move(key)] = value;
}

} // namespace engine::services

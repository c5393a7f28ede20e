/*
 * Chooses the directory for saved data and prepares it. Choosing only builds a path from the
 * argument and the environment; the disk is first touched by ensure_dir, which ProgressStore::open
 * runs on the file's parent before opening it.
 */
#include "platform/store/data_dir.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

#include <unistd.h>

namespace engine::store {
namespace {

std::optional<std::filesystem::path> env_path(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0')
        return std::nullopt;
    return std::filesystem::path(value);
}

} // namespace

std::filesystem::path resolve_data_dir(std::optional<std::filesystem::path> cli_override)
{
    if (cli_override && !cli_override->empty())
        return *cli_override;
    if (auto dir = env_path("DRIVINGACADEMY_DATA_DIR"))
        return *dir;
    // A relative value, say "data", falls through to HOME.
    if (auto xdg = env_path("XDG_DATA_HOME"); xdg && xdg->is_absolute())
        return *xdg / "drivingacademy";
    if (auto home = env_path("HOME"))
        return *home / ".local" / "share" / "drivingacademy";
    return std::filesystem::path("drivingacademy");
}

Result<void> ensure_dir(const std::filesystem::path& dir)
{
    // A bare file name such as "progress.db" has an empty parent path, which means the current
    // directory.
    const std::filesystem::path target = dir.empty() ? std::filesystem::path(".") : dir;
    std::error_code ec;
    if (std::filesystem::exists(target, ec) && !std::filesystem::is_directory(target, ec))
        return fail("store: data directory {} is not a directory", target.string());
    std::filesystem::create_directories(target, ec);
    if (ec)
        return fail("store: cannot create data directory {}: {}", target.string(), ec.message());
    // create_directories also succeeds on an existing directory whatever its permissions, so
    // access is tested separately: creating files inside takes both write and search permission.
    if (::access(target.c_str(), W_OK | X_OK) != 0)
        return fail("store: data directory {} is not writable: {}", target.string(), std::strerror(errno));
    return {};
}

} // namespace engine::store

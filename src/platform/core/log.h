// src/platform/core/log.h
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <spdlog/logger.h>

namespace engine::log {

// One logger per module ("core", "store", "content", ...). Lines go to
// stderr, to the log file once one is opened, and to an in-memory ring that
// the automation `log` op reads. Nothing ever goes to stdout.
std::shared_ptr<spdlog::logger> get(std::string_view module);

// Opens (appends to) the log file; later lines go there too. Failure is
// logged and the process goes on with stderr only.
void open_file(const std::filesystem::path& file);

// Quiet stderr (tests) or restore it; file and ring keep everything.
void set_stderr_level(spdlog::level::level_enum level);
void set_level(spdlog::level::level_enum level);

struct Line {
    std::uint64_t seq; // 1-based, increasing for the whole process
    std::string level;
    std::string module;
    std::string text;
};

// Lines with seq > since, oldest first (the ring keeps the last 4096).
std::vector<Line> lines_since(std::uint64_t since);
std::uint64_t last_seq();

} // namespace engine::log

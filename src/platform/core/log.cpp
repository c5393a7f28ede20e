/*
 * Sends the lines of every module's logger through one shared distributing sink to stderr, an
 * in-memory ring and any opened log file. Loggers are made on first request and kept by name.
 * Because they share that sink, a file opened later also receives lines from loggers that already
 * exist.
 */
#include "platform/core/log.h"

#include <deque>
#include <map>
#include <mutex>

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/dist_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

namespace engine::log {
namespace {

// Keeps the most recent lines for the automation protocol.
class RingSink final : public spdlog::sinks::base_sink<spdlog::details::null_mutex> {
public:
    std::deque<Line> lines;
    std::uint64_t seq = 0;

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override
    {
        const auto level = spdlog::level::to_string_view(msg.level);
        // Copies the text, since the message's views need not outlive this call. Numbering starts
        // at 1 and goes on when old lines drop out: after 5000 lines the ring holds 905 to 5000.
        lines.push_back(Line { ++seq, std::string(level.data(), level.size()),
            std::string(msg.logger_name.data(), msg.logger_name.size()),
            std::string(msg.payload.data(), msg.payload.size()) });
        if (lines.size() > 4096)
            lines.pop_front();
    }
    void flush_() override { }
};

struct State {
    std::shared_ptr<spdlog::sinks::dist_sink_st> dist = std::make_shared<spdlog::sinks::dist_sink_st>();
    std::shared_ptr<spdlog::sinks::stderr_color_sink_st> err
        = std::make_shared<spdlog::sinks::stderr_color_sink_st>();
    std::shared_ptr<RingSink> ring = std::make_shared<RingSink>();
    // The transparent comparator lets get search by string_view without building a string.
    std::map<std::string, std::shared_ptr<spdlog::logger>, std::less<>> loggers;
    spdlog::level::level_enum level = spdlog::level::info;

    State()
    {
        err->set_pattern("%^[%l]%$ %n: %v");
        dist->add_sink(err);
        dist->add_sink(ring);
    }
};

State& state()
{
    static State s; // intentionally process-wide: loggers outlive scenes
    return s;
}

} // namespace

std::shared_ptr<spdlog::logger> get(std::string_view module)
{
    auto& s = state();
    if (auto it = s.loggers.find(module); it != s.loggers.end())
        return it->second;
    auto logger = std::make_shared<spdlog::logger>(std::string(module), s.dist);
    logger->set_level(s.level);
    // Warnings and worse are flushed at once, so they reach the file even if the process dies soon
    // after.
    logger->flush_on(spdlog::level::warn);
    s.loggers.emplace(std::string(module), logger);
    return logger;
}

void open_file(const std::filesystem::path& file)
{
    try {
        // The false keeps existing content. If opening throws, no sink has been added yet and the
        // other outputs carry on.
        auto sink = std::make_shared<spdlog::sinks::basic_file_sink_st>(file.string(), false);
        sink->set_pattern("%Y-%m-%d %H:%M:%S.%e [%l] %n: %v");
        state().dist->add_sink(sink);
    } catch (const spdlog::spdlog_ex& e) {
        get("core")->warn(
            "log file {} cannot be opened ({}); logging to stderr only", file.string(), e.what());
    }
}

void set_stderr_level(spdlog::level::level_enum level)
{
    state().err->set_level(level);
}

void set_level(spdlog::level::level_enum level)
{
    // Filters in the loggers, ahead of the sinks, so the ring and file lose these lines too. The
    // stored level also applies to loggers made later.
    auto& s = state();
    s.level = level;
    for (auto& [name, logger] : s.loggers)
        logger->set_level(level);
}

std::vector<Line> lines_since(std::uint64_t since)
{
    std::vector<Line> out;
    for (const auto& l : state().ring->lines)
        if (l.seq > since)
            out.push_back(l);
    return out;
}

// Serves as a cursor: note it before an action, then pass it to lines_since to get what was logged
// after.
std::uint64_t last_seq()
{
    return state().ring->seq;
}

} // namespace engine::log

// src/platform/automation/automation.h
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "platform/automation/fields.h"
#include "platform/core/world.h"
#include "platform/json/json.h"

namespace engine::automation {

using content::Node;

// The line protocol that tests and QA drive the game with: one JSON object
// per request line, one JSON object per answer line. Every line gets exactly
// one answer; nothing here writes to stdout itself.
class Protocol {
public:
    // An operation's handler: the answer's fields, or an error message.
    using Handler = std::function<Result<Node>(const Node& request)>;

    explicit Protocol(World& world);

    // Adds or replaces an operation (modules add theirs as they come up).
    void add(std::string op, Handler handler);
    bool has(std::string_view op) const { return m_ops.count(std::string(op)) != 0; }
    // The current handler of an op (to wrap it), or an empty one.
    Handler handler(std::string_view op) const
    {
        auto it = m_ops.find(std::string(op));
        return it == m_ops.end() ? Handler {} : it->second;
    }

    // Answers one request line. Never throws.
    std::string handle(std::string_view line);

    // The frame the protocol runs for step and advance: set by the app so a
    // step runs the same frame as the platform loop (input, rendering...).
    std::function<void(double real_dt)> run_frame;
    double frame_time = 1.0 / 60.0;
    // Called with each request an op carried out (an ok answer), after it
    // ran: the replay recorder keeps the ones that change the game.
    std::function<void(const Node& request)> on_carried_out;

private:
    void add_core_ops();
    Result<Node> describe(const Object& o) const;

    World& m_world;
    std::map<std::string, Handler> m_ops;
};

// Limits that keep one request from hanging the game.
inline constexpr long long kMaxFramesPerRequest = 100000;
inline constexpr double kMaxTimeScale = 100.0;

} // namespace engine::automation

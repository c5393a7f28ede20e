/*
 * Writes a run to a file as lines of JSON, each holding only what differs from the lines before
 * it. Once start has written the header, the frame hooks compare delta time, scale and input with
 * the last written values, and requests made between frames are logged under the coming frame's
 * number. Every entry point first checks that the stream is open, so a failed write, which closes
 * it, turns the rest of the run into no-ops.
 */
#include "platform/replay/recorder.h"

#include <array>
#include <cmath>

#include "platform/core/log.h"

namespace engine::replay {
namespace {

auto logger()
{
    return log::get("replay");
}

// Ops that only read, or that run frames themselves: nothing to run again.
// Any other op (one added later included) is recorded.
bool kept(const Node& request)
{
    // The list is one of exclusions, so a new op that only reads has to be added here or it will
    // be run again on replay.
    static constexpr std::array<std::string_view, 16> skipped { "step", "advance", "quit", "find", "scene",
        "tree", "get", "store", "statics", "log", "events", "ads", "os", "audio", "screenshot", "web" };
    const Node* op = request.find("op");
    if (!op || !op->is_string())
        return false;
    const std::string& name = op->as_string();
    for (std::string_view s : skipped)
        if (name == s)
            return false;
    // A "time" request changes the run only when it carries a scale; without one it is left out
    // like the other reads.
    return name != "time" || request.find("scale") != nullptr;
}

} // namespace

Result<void> Recorder::start(const std::filesystem::path& file, const Header& header)
{
    // Opened in a local stream, so a failure here leaves m_out as it was.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out)
        return fail("cannot write the replay record {}", file.string());
    m_out = std::move(out);
    m_file = file;
    write(header.to_node());
    flush();
    // flush closes the stream when the header cannot be written, so an open stream here means the
    // header went out.
    if (!m_out.is_open())
        return fail("cannot write the replay record {}", file.string());
    return {};
}

void Recorder::write(const Node& line)
{
    if (!m_out.is_open())
        return;
    m_out << content::write(line) << '\n';
    m_dirty = true;
}

void Recorder::flush()
{
    if (!m_dirty || !m_out.is_open())
        return;
    m_out.flush();
    m_dirty = false;
    // Write errors stay set on the stream, so one check after the flush also catches those of
    // earlier write calls.
    if (!m_out) {
        logger()->error(
            "replay record {} could not be written (disk full?); recording stops here", m_file.string());
        m_out.close();
    }
}

void Recorder::begin_frame(World& world, double real_dt)
{
    if (!m_out.is_open())
        return;
    const float scale = world.time().scale;
    // Spends last frame's edges in the base; otherwise they would show up as a difference in a
    // frame where nothing new happened.
    m_base.begin_frame();
    Node input = encode_input(m_base, world.input());
    const bool new_input = !input.members().empty();
    // m_dt and m_scale start empty and an empty optional equals no number, so the first frame
    // writes both.
    if (m_dt == real_dt && m_scale == scale && !new_input)
        return;
    Node n = Node::object();
    n.set("f", static_cast<std::int64_t>(world.time().frame));
    if (m_dt != real_dt)
        n.set("dt", real_dt);
    if (m_scale != scale)
        n.set("scale", scale);
    if (new_input) {
        n.set("in", std::move(input));
        m_base = world.input();
    }
    m_dt = real_dt;
    m_scale = scale;
    write(n);
    flush(); // before the frame runs: a crash in it keeps its input
}

void Recorder::end_frame(World& world)
{
    if (!m_out.is_open())
        return;
    const auto& errors = world.script_errors();
    if (errors.size() < m_errors) // cleared by a test
        m_errors = 0;
    for (; m_errors < errors.size(); ++m_errors) {
        Node n = Node::object();
        n.set("f", static_cast<std::int64_t>(world.time().frame));
        n.set("error", errors[m_errors]);
        write(n);
    }
    const auto second = static_cast<long long>(std::floor(world.time().game_time));
    // A long frame that passes several seconds gets one checkpoint: going from 2.9 to 5.1 writes
    // one and sets m_second to 5.
    if (second > m_second) {
        m_second = second;
        checkpoint(world, false);
    }
    flush();
}

void Recorder::checkpoint(const World& world, bool end)
{
    Node n = Node::object();
    n.set("f", static_cast<std::int64_t>(world.time().frame));
    n.set("t", world.time().game_time);
    n.set("hash", hex(state_hash(world)));
    if (end)
        n.set("end", true);
    write(n);
}

void Recorder::note_request(const World& world, const Node& request)
{
    if (!m_out.is_open() || !kept(request))
        return;
    Node n = Node::object();
    // The counter still shows the finished frame, so a request made after frame 41 is filed under
    // 42, the frame it precedes.
    n.set("f", static_cast<std::int64_t>(world.time().frame + 1));
    n.set("req", request);
    write(n);
    flush(); // kept even if the game dies before the next frame
}

void Recorder::finish(const World& world)
{
    if (!m_out.is_open() || m_finished)
        return;
    m_finished = true;
    checkpoint(world, true);
    flush();
}

} // namespace engine::replay

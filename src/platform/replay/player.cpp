/*
 * Runs a recorded session again frame by frame and stops at the first point where it departs from
 * the recording. The loop moves through the record's entries, its checkpoints and the world's list
 * of script errors in step with the frame number. Within a frame the order is requests, time step
 * and scale, input, the run itself, then the comparisons; changing that order changes the state a
 * recorded hash is compared with. Input and time step carry over between frames, since an entry
 * holds changes rather than full values.
 */
#include "platform/replay/player.h"

#include <cmath>
#include <optional>

#include "platform/core/log.h"

namespace engine::replay {
namespace {

// "frames 12, 30 and 4 more": where between two checkpoints a difference
// can have come in.
std::string list_frames(const std::vector<long long>& frames)
{
    // With 11 frames the first 8 are printed, followed by "and 3 more".
    constexpr std::size_t kShown = 8;
    std::vector<long long> shown(
        frames.begin(), frames.begin() + static_cast<long>(std::min(frames.size(), kShown)));
    std::string out = fmt::format("{}", fmt::join(shown, ", "));
    if (frames.size() > kShown)
        out += fmt::format(" and {} more", frames.size() - kShown);
    return out;
}

// Why an answer was not ok, or empty when it was.
std::string refusal(const std::string& answer)
{
    // An answer that cannot be parsed counts as a refusal, and its raw text becomes the reason.
    auto n = content::parse(answer, "answer");
    if (!n)
        return answer;
    const Node* ok = n->find("ok");
    if (ok && ok->is_bool() && ok->as_bool())
        return {};
    const Node* error = n->find("error");
    return error && error->is_string() ? error->as_string() : answer;
}

} // namespace

Verdict play(const Record& record, World& world, automation::Protocol& protocol,
    const std::function<void(double real_dt)>& run_frame)
{
    Verdict v;
    InputState input;
    double dt = 1.0 / 60.0;
    long long last = 0;
    if (record.end) {
        last = record.end->frame;
    } else {
        // The last positive recorded step decides how many frames make up a second: 0.03 gives
        // ceil(33.3) = 34. A step of zero is passed over because it would divide by zero.
        double tail_dt = dt;
        for (const auto& e : record.frames)
            if (e.dt && *e.dt > 0)
                tail_dt = *e.dt;
        last = record.last_frame() + static_cast<long long>(std::ceil(1.0 / tail_dt));
    }
    std::size_t next_entry = 0, next_check = 0;
    long long matched = 0; // the frame of the last checkpoint that matched
    std::vector<long long> touched; // frames with input or requests since then
    // Errors already listed before the replay starts are not charged to frame 1.
    std::size_t errors_seen = world.script_errors().size();
    auto differ = [&](long long frame, std::string what) {
        v.first_difference = frame;
        v.report = std::move(what);
        return v;
    };
    auto compare = [&](const Checkpoint& c) -> std::optional<std::string> {
        const std::uint64_t hash = state_hash(world);
        const double t = world.time().game_time;
        // Game time is compared exactly, with no tolerance: a deterministic replay has to arrive
        // at the same value.
        if (hash == c.hash && t == c.game_time) {
            // A match restarts the list, so a later report names just the frames since this
            // checkpoint.
            matched = c.frame;
            touched.clear();
            return std::nullopt;
        }
        const std::string where = touched.empty()
            ? std::string("no frame in between took input or requests: the game itself is not "
                          "deterministic there")
            : fmt::format("the frames in between that took input or requests: {}", list_frames(touched));
        return fmt::format("the state first differs after frame {} (game time {:.3f} s, recorded {:.3f} s): "
                           "hash {} recorded, {} replayed; it last matched after frame {}; {}",
            c.frame, t, c.game_time, hex(c.hash), hex(hash), matched, where);
    };

    // One more turn past the last frame: the requests that came after it.
    for (long long f = 1; f <= last + 1; ++f) {
        // The extra turn skips this test, so a quit during the last frame is no difference.
        if (f <= last && world.quit_requested())
            return differ(f - 1,
                fmt::format("the game quit after frame {}; the recording goes on to frame {}", f - 1, last));
        const FrameEntry* e = nullptr;
        // Record::read keeps entries in ascending frame order, so one cursor can move along with
        // f.
        if (next_entry < record.frames.size() && record.frames[next_entry].frame == f)
            e = &record.frames[next_entry++];
        if (e) {
            for (const Node& req : e->requests) {
                const std::string line = content::write(req);
                if (const std::string why = refusal(protocol.handle(line)); !why.empty())
                    return differ(f - 1,
                        fmt::format("before frame {} the automation request {} was refused on replay: {}", f,
                            line, why));
            }
        }
        if (f > last)
            break;
        // begin_frame comes before the recorded changes, so the base given to encode_input has to
        // be a state taken at this same point.
        input.begin_frame();
        if (e) {
            if (e->dt)
                dt = *e->dt;
            if (e->scale)
                world.set_time_scale(*e->scale);
            if (e->input)
                if (auto r = apply_input(input, *e->input); !r)
                    return differ(f - 1, fmt::format("frame {}: the record's {}", f, r.error().message));
            if (e->input || !e->requests.empty())
                touched.push_back(f);
        }
        // The whole state is copied in every frame, so whatever the game changes in its own input
        // does not leak into the next frame.
        world.input() = input;
        run_frame(dt);
        v.frames = f;

        const auto& errors = world.script_errors();
        // Takes the errors added since the previous frame's check, those raised by this frame's
        // requests included. The min keeps the iterator inside the list if it has become shorter.
        const std::vector<std::string> now(
            errors.begin() + static_cast<long>(std::min(errors_seen, errors.size())), errors.end());
        errors_seen = errors.size();
        const std::vector<std::string> none;
        const auto& recorded = e ? e->errors : none;
        if (now != recorded)
            return differ(f,
                fmt::format("frame {}: script errors differ; recorded [{}], replayed [{}]", f,
                    fmt::join(recorded, " | "), fmt::join(now, " | ")));

        for (; next_check < record.checkpoints.size() && record.checkpoints[next_check].frame <= f;
             ++next_check)
            if (auto d = compare(record.checkpoints[next_check]))
                return differ(f, std::move(*d));
    }
    // Compared after the extra turn, so requests made after the last frame have already been
    // applied.
    if (record.end)
        if (auto d = compare(*record.end))
            return differ(record.end->frame, std::move(*d));
    v.same = true;
    v.report = fmt::format(
        "{} frames, {} checkpoints: the same state as recorded", v.frames, record.checkpoints.size());
    if (!record.end)
        v.report += fmt::format(
            " (the recording stopped after frame {} without an end mark; played one more second)",
            record.last_frame());
    return v;
}

} // namespace engine::replay

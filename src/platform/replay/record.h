// src/platform/replay/record.h
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/world.h"
#include "platform/json/json.h"
#include "platform/store/progress_store.h"

namespace engine::replay {

// A run of the game as a file of JSON lines (docs/replays.md): what the run
// started from, then frame by frame only what changed (real frame time, time
// scale, input, the automation requests carried out), the script errors, and
// a hash of the state after each second of game time. The same frames fed
// back reach the same hashes.

using content::Node;

inline constexpr int kFormatVersion = 1;

struct ContentFile {
    std::string path; // relative to the content folder, '/'-separated
    std::string hash; // 16 hex digits
    friend bool operator==(const ContentFile&, const ContentFile&) = default;
};

// Every regular file below dir, sorted by path, with a hash of its bytes.
Result<std::vector<ContentFile>> hash_content(const std::filesystem::path& dir);

// What differs between a recording's content and today's, file by file
// ("changed scenes/driving_academy.json; missing a.json; added b.json"); empty when
// the same.
std::string compare_content(const std::vector<ContentFile>& recorded, const std::vector<ContentFile>& now);

// The state a replay must reach: the active scene, every live object's name,
// activity, number of children and local transform in tree order, and every
// store entry. Costs a walk of the tree: once a game second, not every frame.
std::uint64_t state_hash(const World& world);

std::string hex(std::uint64_t v);

// The changes from base to now, as the record writes them; an empty object
// when nothing changed. base is the last written state after
// InputState::begin_frame, so edges, ended touches and stationary fingers
// cost nothing.
Node encode_input(const InputState& base, const InputState& now);
// Applies what encode_input wrote; an error names the field it cannot read.
Result<void> apply_input(InputState& state, const Node& delta);

struct Header {
    std::string build; // what wrote it: "drivingacademy 0.1.0 linux"
    std::uint64_t seed = 1;
    Node options = Node::object(); // the app's options that shape a run
    std::vector<ContentFile> content;
    std::vector<std::pair<std::string, store::Value>> store; // the progress at start
    std::map<std::string, bool> remote_config; // the fetched values at start

    Node to_node() const;
    static Result<Header> from_node(const Node& n);
};

// What one frame takes beyond the previous one. Requests run before the
// frame, in order; dt and scale hold until they change.
struct FrameEntry {
    long long frame = 0; // 1-based, the world's frame counter during it
    std::vector<Node> requests;
    std::optional<double> dt;
    std::optional<float> scale;
    std::optional<Node> input;
    std::vector<std::string> errors; // script errors logged during the frame
};

struct Checkpoint {
    long long frame = 0; // after this frame
    double game_time = 0;
    std::uint64_t hash = 0;
};

struct Record {
    Header header;
    std::vector<FrameEntry> frames; // ascending, only frames with something to say
    std::vector<Checkpoint> checkpoints; // once a game second, ascending
    // The state the run ended in, after its last frame and the requests
    // that came after it; empty when the run stopped without saying so (a
    // crash, a killed process, a closed page).
    std::optional<Checkpoint> end;

    // The last frame any line names.
    long long last_frame() const;

    // A last line cut short by a crash is dropped; any other bad line is an
    // error naming its line number.
    static Result<Record> read(const std::filesystem::path& file);
};

} // namespace engine::replay

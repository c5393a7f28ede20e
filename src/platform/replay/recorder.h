// src/platform/replay/recorder.h
#pragma once

#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/replay/record.h"

namespace engine::replay {

// Writes the running game's record (record.h) as it goes. A System placed
// right after the platform's input, so it sees each frame's input as the
// devices left it, before anything (the advert card) takes events away.
// Every line reaches the file before the frame it describes runs, so a crash
// leaves a record that reproduces it. Per frame it compares the input with
// the last written one; it hashes the state once a game second.
class Recorder final : public System {
public:
    Recorder() = default;

    // Replaces the file and writes the header; until this succeeds the
    // recorder does nothing.
    Result<void> start(const std::filesystem::path& file, const Header& header);
    bool recording() const { return m_out.is_open(); }
    const std::filesystem::path& file() const { return m_file; }

    void begin_frame(World& world, double real_dt) override;
    void end_frame(World& world) override;

    // An automation request the protocol carried out, between frames: it
    // runs again before the next frame on replay. Requests that only read,
    // and step and advance (their frames are recorded as frames), are left out.
    void note_request(const World& world, const Node& request);

    // The end mark with the final state's hash; once, when the run ends.
    void finish(const World& world);

private:
    void write(const Node& line);
    void flush();
    void checkpoint(const World& world, bool end);

    std::filesystem::path m_file;
    std::ofstream m_out;
    InputState m_base; // the last input written, edges spent each frame
    std::optional<double> m_dt;
    std::optional<float> m_scale;
    long long m_second = 0; // the last whole game second hashed
    std::size_t m_errors = 0; // script errors written so far
    bool m_dirty = false;
    bool m_finished = false;
};

} // namespace engine::replay

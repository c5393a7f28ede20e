// src/platform/audio/clip.h
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace engine::audio {

// A named piece of mono sound at 44.1 kHz. Shared and immutable once made
// (held as std::shared_ptr<const Clip>), so the mixer can read it from the
// audio callback without copying or locking.
class Clip {
public:
    static constexpr int sample_rate = 44100;

    // Non-finite samples become 0 and the rest are clamped to [-1, 1], so
    // every clip the mixer sees is safe to sum.
    Clip(std::string name, std::vector<float> samples);

    const std::string& name() const { return m_name; }
    std::span<const float> samples() const { return m_samples; }
    std::size_t size() const { return m_samples.size(); }
    // Length in seconds at the clip's own rate.
    double duration() const { return static_cast<double>(m_samples.size()) / sample_rate; }

private:
    std::string m_name;
    std::vector<float> m_samples;
};

} // namespace engine::audio

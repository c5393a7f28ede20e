/*
 * Moves the buffers in, then bounds the samples in place; std::clamp alone would pass a NaN
 * through.
 */
#include "platform/audio/clip.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace engine::audio {

Clip::Clip(std::string name, std::vector<float> samples)
    : m_name(std::move(name))
    , m_samples(std::move(samples))
{
    for (float& s : m_samples)
        s = std::isfinite(s) ? std::clamp(s, -1.0f, 1.0f) : 0.0f;
}

} // namespace engine::audio

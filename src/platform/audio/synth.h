// src/platform/audio/synth.h
#pragma once

// Small DSP building blocks for the clips the game synthesizes at start-up.
// Everything here is deterministic: noise comes from a seeded xorshift, never
// from the standard library's distributions (their output differs between
// library implementations).

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine::audio::synth {

inline constexpr float rate = 44100.0f;
inline constexpr float pi = 3.14159265358979f;
inline constexpr float two_pi = 2.0f * pi;

// Number of samples in `seconds`, rounded.
inline std::size_t samples_for(double seconds)
{
    return static_cast<std::size_t>(seconds * rate + 0.5);
}

// Seeded white noise in [-1, 1).
class Noise {
public:
    explicit Noise(std::uint32_t seed)
        : m_state(seed != 0 ? seed : 0x9e3779b9u)
    {
    }
    std::uint32_t next_u32()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }
    float next() { return static_cast<float>(next_u32() >> 8) * (2.0f / 16777216.0f) - 1.0f; }
    // Uniform in [0, 1).
    float unit() { return static_cast<float>(next_u32() >> 8) * (1.0f / 16777216.0f); }

private:
    std::uint32_t m_state;
};

// Fractional part, also for negative values; cheaper than std::floor where
// that is a library call (x86-64 without SSE4.1). |x| must fit in an int.
inline float fraction(float x)
{
    const float whole = static_cast<float>(static_cast<int>(x));
    return x >= whole ? x - whole : x - whole + 1.0f;
}

// Sine of a phase given in cycles (any value; only the fraction counts), by
// table lookup with linear interpolation: far cheaper than std::sin and
// accurate to about 1e-6 at this table size.
class SineTable {
public:
    static constexpr int size = 4096;

    static const SineTable& get()
    {
        static const SineTable table;
        return table;
    }

    float operator()(float cycles) const
    {
        const float f = fraction(cycles) * static_cast<float>(size);
        const int i = std::min(static_cast<int>(f), size - 1);
        const float t = f - static_cast<float>(i);
        return m_values[static_cast<std::size_t>(i)] * (1.0f - t)
            + m_values[static_cast<std::size_t>(i) + 1] * t;
    }

private:
    SineTable()
    {
        for (int i = 0; i <= size; ++i)
            m_values[static_cast<std::size_t>(i)]
                = static_cast<float>(std::sin(2.0 * 3.14159265358979323846 * i / size));
    }
    std::array<float, size + 1> m_values {};
};

inline float sine(float cycles)
{
    return SineTable::get()(cycles);
}

// Triangle in [-1, 1] of a phase in cycles: mellow (odd harmonics falling as
// 1/n^2), no table needed.
inline float triangle(float cycles)
{
    const float p = fraction(cycles);
    return 4.0f * std::fabs(p - 0.5f) - 1.0f;
}

// A sine oscillator by rotation: a few multiplies a sample, no table. The
// second and third harmonics come from the same state for free
// (sin 2x = 2 sin x cos x, sin 3x = sin x (3 - 4 sin^2 x)).
class Phasor {
public:
    explicit Phasor(float hz) { set_hz(hz); }
    void set_hz(float hz)
    {
        const float w = two_pi * hz / rate;
        m_dc = std::cos(w);
        m_ds = std::sin(w);
    }
    float sin1() const { return m_s; }
    float sin2() const { return 2.0f * m_s * m_c; }
    float sin3() const { return m_s * (3.0f - 4.0f * m_s * m_s); }
    void step()
    {
        const float c = m_c * m_dc - m_s * m_ds;
        const float s = m_s * m_dc + m_c * m_ds;
        m_c = c;
        m_s = s;
        if (++m_count == 256) {
            // Rounding slowly changes the radius; pull it back to 1.
            m_count = 0;
            const float g = 1.0f / std::sqrt(c * c + s * s);
            m_c *= g;
            m_s *= g;
        }
    }

private:
    float m_c = 1.0f, m_s = 0.0f;
    float m_dc = 1.0f, m_ds = 0.0f;
    int m_count = 0;
};

// Exponential decay with time constant `tau` seconds, one sample per next().
class Decay {
public:
    explicit Decay(float tau)
        : m_k(std::exp(-1.0f / (tau * rate)))
    {
    }
    float next()
    {
        const float v = m_v;
        m_v *= m_k;
        return v;
    }

private:
    float m_k;
    float m_v = 1.0f;
};

// A phase that is exactly periodic over a loop of `loop_samples`: it makes
// `cycles` whole turns per loop, counted in integers so no drift builds up
// and the loop's last sample leads seamlessly into its first.
class LoopPhase {
public:
    LoopPhase(std::uint64_t cycles, std::uint64_t loop_samples, std::uint64_t offset = 0)
        : m_step(cycles % loop_samples)
        , m_loop(loop_samples)
        , m_acc(offset % loop_samples)
        , m_inverse(1.0 / static_cast<double>(loop_samples))
    {
    }
    // Current phase in cycles [0, 1), then steps one sample.
    float next()
    {
        const auto p = static_cast<float>(static_cast<double>(m_acc) * m_inverse);
        m_acc += m_step;
        if (m_acc >= m_loop)
            m_acc -= m_loop;
        return p;
    }

private:
    std::uint64_t m_step;
    std::uint64_t m_loop;
    std::uint64_t m_acc;
    double m_inverse;
};

// One-pole smoother / lowpass; highpass is the input minus the lowpass.
class OnePole {
public:
    explicit OnePole(float cutoff_hz = 1000.0f) { set_cutoff(cutoff_hz); }
    void set_cutoff(float hz) { m_a = 1.0f - std::exp(-two_pi * hz / rate); }
    float lowpass(float x)
    {
        m_z += m_a * (x - m_z);
        return m_z;
    }
    float highpass(float x) { return x - lowpass(x); }

private:
    float m_a = 0.0f;
    float m_z = 0.0f;
};

// Second-order filter (RBJ cookbook forms), transposed direct form II.
class Biquad {
public:
    static Biquad lowpass(float hz, float q)
    {
        Biquad b;
        b.set_lowpass(hz, q);
        return b;
    }
    static Biquad highpass(float hz, float q)
    {
        Biquad b;
        b.set_highpass(hz, q);
        return b;
    }
    // Band-pass with 0 dB gain at the centre.
    static Biquad bandpass(float hz, float q)
    {
        Biquad b;
        b.set_bandpass(hz, q);
        return b;
    }

    void set_lowpass(float hz, float q)
    {
        const Prep p(hz, q);
        const float k = (1.0f - p.cs) / 2.0f;
        set(k, 2.0f * k, k, 1.0f + p.alpha, -2.0f * p.cs, 1.0f - p.alpha);
    }
    void set_highpass(float hz, float q)
    {
        const Prep p(hz, q);
        const float k = (1.0f + p.cs) / 2.0f;
        set(k, -2.0f * k, k, 1.0f + p.alpha, -2.0f * p.cs, 1.0f - p.alpha);
    }
    void set_bandpass(float hz, float q)
    {
        const Prep p(hz, q);
        set(p.alpha, 0.0f, -p.alpha, 1.0f + p.alpha, -2.0f * p.cs, 1.0f - p.alpha);
    }

    float process(float x)
    {
        const float y = m_b0 * x + m_z1;
        m_z1 = m_b1 * x - m_a1 * y + m_z2;
        m_z2 = m_b2 * x - m_a2 * y;
        return y;
    }

private:
    struct Prep {
        float cs, alpha;
        Prep(float hz, float q)
        {
            const float w = two_pi * std::fmin(hz, 0.49f * rate) / rate;
            cs = std::cos(w);
            alpha = std::sin(w) / (2.0f * q);
        }
    };
    void set(float b0, float b1, float b2, float a0, float a1, float a2)
    {
        m_b0 = b0 / a0;
        m_b1 = b1 / a0;
        m_b2 = b2 / a0;
        m_a1 = a1 / a0;
        m_a2 = a2 / a0;
    }

    float m_b0 = 1.0f, m_b1 = 0.0f, m_b2 = 0.0f, m_a1 = 0.0f, m_a2 = 0.0f;
    float m_z1 = 0.0f, m_z2 = 0.0f;
};

// Runs `filter` over a loop twice, keeping the second pass: the filter's state
// at the seam is then the steady state of the repeating signal, so the loop
// stays seamless after filtering.
template <class Fn> void filter_loop(std::vector<float>& loop, Fn&& filter)
{
    for (float x : loop)
        (void)filter(x);
    for (float& x : loop)
        x = filter(x);
}

// Adds `src` into a loop starting at `start`; whatever runs past the end
// wraps to the front, as it would sound when the loop repeats.
inline void add_wrapped(
    std::vector<float>& loop, std::size_t start, const std::vector<float>& src, float gain)
{
    const std::size_t n = loop.size();
    if (n == 0)
        return;
    std::size_t j = start % n;
    for (float s : src) {
        loop[j] += s * gain;
        if (++j == n)
            j = 0;
    }
}

// Scales so the largest magnitude is `peak` (a silent buffer stays silent).
inline void normalize(std::vector<float>& buf, float peak)
{
    float m = 0.0f;
    for (float s : buf)
        m = std::max(m, std::fabs(s));
    if (m <= 0.0f)
        return;
    const float g = peak / m;
    for (float& s : buf)
        s *= g;
}

// Linear fades at both ends, so a one-shot starts and ends at zero.
inline void fade_ends(std::vector<float>& buf, std::size_t in, std::size_t out)
{
    const std::size_t n = buf.size();
    for (std::size_t i = 0; i < in && i < n; ++i)
        buf[i] *= static_cast<float>(i) / static_cast<float>(in);
    for (std::size_t i = 0; i < out && i < n; ++i)
        buf[n - 1 - i] *= static_cast<float>(i) / static_cast<float>(out);
}

} // namespace engine::audio::synth

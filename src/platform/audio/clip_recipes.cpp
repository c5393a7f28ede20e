/*
 * Computes the game's sounds as vectors of float samples from oscillators, noise, filters and
 * envelopes. One-shot sounds are built in layers, faded at both ends and then normalized. Loops
 * have to join end to start, so they use whole cycles per loop, notes that wrap past the end and
 * filters run through filter_loop, and the finished loop is not faded. The voices share speak and
 * the tunes share render_song. Noise seeds are fixed, and draws from one generator happen in a set
 * order, so adding or moving a draw changes the noise that follows it.
 */
#include "platform/audio/clip_recipes.h"

#include "platform/audio/synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace engine::audio::recipes {

using namespace synth;

namespace {

float seconds_at(std::size_t i)
{
    return static_cast<float>(i) / rate;
}

// Adds `count` samples made by `fn(k)` (k counts from 0) into a loop from
// `start` on, wrapping past the end.
template <class Fn>
void add_into_loop(std::vector<float>& loop, std::size_t start, std::size_t count, Fn&& fn)
{
    // The loop must not be empty, since start is reduced modulo its size. With n = 100, start = 95
    // and count = 10, samples go to 95..99 and then 0..4. They are added to what is there, so
    // overlapping notes mix.
    const std::size_t n = loop.size();
    std::size_t j = start % n;
    for (std::size_t k = 0; k < count; ++k) {
        loop[j] += fn(k);
        if (++j == n)
            j = 0;
    }
}

} // namespace

std::vector<float> click()
{
    // The slowest layer decays with a 4 ms time constant, so after 30 ms it is down to exp(-7.5),
    // about 0.0006, and the buffer can end there.
    std::vector<float> out(samples_for(0.03));
    Noise noise(11);
    OnePole hp(3000.0f);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const float t = seconds_at(i);
        out[i] = 0.7f * sine(2400.0f * t) * std::exp(-t / 0.004f)
            + 0.3f * sine(4100.0f * t) * std::exp(-t / 0.002f)
            + 0.15f * hp.highpass(noise.next()) * std::exp(-t / 0.0015f);
    }
    // The fades come before normalize, so the level is set on the samples that remain.
    fade_ends(out, 8, 64);
    normalize(out, 0.6f);
    return out;
}

std::vector<float> crash()
{
    const std::size_t n = samples_for(1.1);
    Noise noise(23);

    // Metal: inharmonic panel modes rung by the impact and the crunch after it.
    constexpr std::array<float, 7> mode_hz { 431.0f, 1017.0f, 1563.0f, 2281.0f, 3119.0f, 4290.0f, 5870.0f };
    // A band-pass rings with a time constant of about q / (pi * hz): 120 / (pi * 431) is 89 ms for
    // the lowest mode, 230 / (pi * 5870) is 12 ms for the highest. The metal therefore grows
    // duller as it fades.
    constexpr std::array<float, 7> mode_q { 120.0f, 160.0f, 150.0f, 190.0f, 170.0f, 210.0f, 230.0f };
    std::array<Biquad, 7> modes;
    for (std::size_t m = 0; m < modes.size(); ++m)
        modes[m] = Biquad::bandpass(mode_hz[m], mode_q[m]);

    std::vector<float> metal(n), crunch(n), thud(n), blast(n);
    Biquad crunch_lp = Biquad::lowpass(3200.0f, 0.8f);
    Biquad blast_lp = Biquad::lowpass(5000.0f, 0.7f);
    Decay burst_env(0.03f), grit_env(0.25f), crunch_env(0.18f), sweep(0.03f), thud_env(0.08f);
    float gate = 1.0f, thud_phase = 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
        const float burst = noise.next() * burst_env.next();
        // The threshold starts near 0.03 and shrinks with grit_env, so the random impulses thin
        // out over time. A second value is drawn only on a hit, so the number of draws per sample
        // varies.
        const float grit = noise.unit() < 0.03f * grit_env.next() ? noise.next() : 0.0f;
        float ring = 0.0f;
        // The modes share one excitation, and their weights fall from 1.0 for the first to 0.52
        // for the seventh.
        for (std::size_t m = 0; m < modes.size(); ++m)
            ring += modes[m].process(burst + grit) * (1.0f - 0.08f * static_cast<float>(m));
        metal[i] = ring;
        if (i % 180 == 0)
            gate = 0.25f + 0.75f * noise.unit(); // crunch texture: ~4 ms grains
        crunch[i] = crunch_lp.process(noise.next() * gate) * crunch_env.next();
        // Summing hz / rate keeps the phase continuous while the pitch drops from near 90 Hz
        // towards 50 Hz.
        thud_phase += (50.0f + 40.0f * sweep.next()) / rate;
        thud[i] = sine(thud_phase) * thud_env.next();
        blast[i] = blast_lp.process(burst);
    }
    // Filters and envelopes leave each layer at a different level. Normalizing them one by one
    // first makes the weights in the mix below the real balance between them.
    normalize(metal, 1.0f);
    normalize(crunch, 1.0f);
    normalize(thud, 1.0f);
    normalize(blast, 1.0f);
    std::vector<float> out(n);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = 0.9f * metal[i] + 0.7f * crunch[i] + 0.6f * thud[i] + 0.5f * blast[i];
    fade_ends(out, 16, samples_for(0.1));
    normalize(out, 0.9f);
    return out;
}

std::vector<float> explosion()
{
    const std::size_t n = samples_for(2.8);
    Noise noise(37);
    std::vector<float> thump(n), rumble(n), debris(n), blast(n);
    OnePole rumble_a, rumble_b, blast_lp(4000.0f);
    Biquad debris_bp = Biquad::bandpass(1200.0f, 1.0f);
    Decay cutoff_env(0.25f), sweep(0.15f), onset(0.004f), thump_env(0.45f), swell(0.01f), rumble_env(0.9f),
        debris_env(0.3f), blast_env(0.05f);
    float phase = 0.0f;
    const std::size_t debris_end = samples_for(0.8);
    for (std::size_t i = 0; i < n; ++i) {
        // cutoff_env advances on each sample although the filters take a new cutoff only on every
        // 16th. That keeps the decay's timing while saving most of the coefficient updates. The
        // rumble closes from near 2640 Hz towards 140 Hz.
        const float cutoff = 140.0f + 2500.0f * cutoff_env.next();
        if (i % 16 == 0) {
            rumble_a.set_cutoff(cutoff);
            rumble_b.set_cutoff(cutoff);
        }
        phase += (28.0f + 70.0f * sweep.next()) / rate;
        // Rises from near 0 within milliseconds, so the thump and the blast start without a click.
        const float attack = 1.0f - onset.next();
        thump[i] = sine(phase) * attack * thump_env.next();
        const float flutter = 0.8f + 0.2f * sine(3.1f * seconds_at(i));
        // Two one-pole low-passes in series cut the highs more steeply than one would.
        rumble[i] = rumble_b.lowpass(rumble_a.lowpass(noise.next())) * (1.0f - swell.next())
            * rumble_env.next() * flutter;
        // From 0.8 s on the density is 0 and no new debris is started, but the band-pass keeps
        // running on zeros so the last grains ring out.
        const float density = i < debris_end ? 0.04f * debris_env.next() : 0.0f;
        debris[i] = debris_bp.process(noise.unit() < density ? noise.next() : 0.0f);
        blast[i] = blast_lp.lowpass(noise.next()) * attack * blast_env.next();
    }
    normalize(thump, 1.0f);
    normalize(rumble, 1.0f);
    normalize(debris, 1.0f);
    normalize(blast, 1.0f);
    std::vector<float> out(n);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = 1.0f * thump[i] + 1.0f * rumble[i] + 0.25f * debris[i] + 0.5f * blast[i];
    fade_ends(out, 16, samples_for(0.3));
    normalize(out, 0.95f);
    return out;
}

std::vector<float> selected()
{
    std::vector<float> out(samples_for(0.9));
    constexpr std::array<float, 3> notes { 1046.5f, 1568.0f, 2093.0f }; // C6 G6 C7
    // The notes enter 70 ms apart at levels 1.0, 0.85 and 0.7, and each rings to the end of the
    // buffer, so they pile up into a chord.
    for (std::size_t k = 0; k < notes.size(); ++k) {
        const std::size_t start = samples_for(0.07 * static_cast<double>(k));
        const float level = 1.0f - 0.15f * static_cast<float>(k);
        // Partials 1, 2, 3 from one oscillator, plus an inharmonic shimmer.
        Phasor osc(notes[k]), shimmer(notes[k] * 4.16f);
        // Higher partials get shorter decays, so a note starts bright and mellows to its
        // fundamental.
        Decay d1(0.35f), d2(0.2f), d3(0.12f), d4(0.08f);
        for (std::size_t i = start; i < out.size(); ++i) {
            const float attack = std::min(1.0f, seconds_at(i - start) / 0.003f);
            const float s = osc.sin1() * d1.next() + 0.35f * osc.sin2() * d2.next()
                + 0.12f * osc.sin3() * d3.next() + 0.08f * shimmer.sin1() * d4.next();
            // Step after reading: the three partials of a sample must come from the same phase.
            osc.step();
            shimmer.step();
            out[i] += level * attack * s;
        }
    }
    fade_ends(out, 8, samples_for(0.05));
    normalize(out, 0.8f);
    return out;
}

namespace {

// One stretch of a spoken phrase: formants (Hz, male values), voicing and
// frication levels, frication centre, and pitch relative to the speaker's.
struct Segment {
    float seconds;
    float f1, f2, f3;
    float voiced, noise, noise_hz;
    float pitch;
};

// Anti-aliased sawtooth correction (polyBLEP).
float polyblep(float t, float dt)
{
    // t is the phase in [0, 1) and dt its step per sample. At phase 0 the raw saw is -1 and the
    // correction -1, giving 0; just below phase 1 the saw nears 1 and so does the correction,
    // giving 0 again. The wrap thus passes through 0 instead of jumping by 2.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0f;
    }
    if (t > 1.0f - dt) {
        t = (t - 1.0f) / dt;
        return t * t + t + t + 1.0f;
    }
    return 0.0f;
}

// A small formant synthesizer: a glottal sawtooth (tilted by a lowpass) and
// aspiration through three parallel formant band-passes, plus band-passed
// noise for consonants. Parameters glide between segments.
std::vector<float> speak(
    const Segment* segs, std::size_t count, float f0, float formant_scale, std::uint32_t seed)
{
    // At least one segment is required, because segs[0] is read below whatever count says.
    double total = 0.0;
    for (std::size_t s = 0; s < count; ++s)
        total += segs[s].seconds;
    std::vector<float> out(samples_for(total));
    Noise noise(seed);
    OnePole tilt(700.0f);
    OnePole jitter(8.0f);
    std::array<Biquad, 3> formant;
    constexpr std::array<float, 3> bandwidth { 90.0f, 110.0f, 170.0f };
    constexpr std::array<float, 3> formant_gain { 1.0f, 0.6f, 0.35f };
    Biquad fric;
    float phase = 0.0f;

    std::size_t seg = 0;
    std::size_t seg_start = 0;
    std::size_t seg_len = samples_for(segs[0].seconds);
    Segment now = segs[0];
    for (std::size_t i = 0; i < out.size(); ++i) {
        // Segment lengths are turned into samples one at a time, so their sum can differ slightly
        // from the length of out. The test on count keeps the last segment active for any samples
        // left over.
        while (i >= seg_start + seg_len && seg + 1 < count) {
            seg_start += seg_len;
            ++seg;
            seg_len = samples_for(segs[seg].seconds);
        }
        // Counting from seg_start makes the first sample of a segment refresh the filters,
        // wherever the previous segment ended.
        if ((i - seg_start) % 32 == 0) {
            // Glide from the previous segment's values over the first part.
            const Segment& to = segs[seg];
            // The first segment has no predecessor and glides from itself, so its values stay
            // constant.
            const Segment& from = segs[seg > 0 ? seg - 1 : 0];
            // A glide takes 40 ms, or half of a shorter segment: a 15 ms burst glides for 7.5 ms.
            // Since it ends by the middle of the segment, the next glide can start from this
            // segment's full target values.
            const float glide = std::min(0.04f, 0.5f * to.seconds);
            const float u = std::min(1.0f, seconds_at(i - seg_start) / glide);
            auto mixf = [u](float a, float b) { return a + (b - a) * u; };
            now = Segment { to.seconds, mixf(from.f1, to.f1), mixf(from.f2, to.f2), mixf(from.f3, to.f3),
                mixf(from.voiced, to.voiced), mixf(from.noise, to.noise), mixf(from.noise_hz, to.noise_hz),
                mixf(from.pitch, to.pitch) };
            const std::array<float, 3> f { now.f1, now.f2, now.f3 };
            for (std::size_t k = 0; k < 3; ++k) {
                const float hz = f[k] * formant_scale;
                // Centre and bandwidth scale together, so q does not change: 800 Hz over 90 Hz
                // gives about 8.9 at any scale, while a scale of 1.17 moves the centre to 936 Hz.
                formant[k].set_bandpass(hz, hz / (bandwidth[k] * formant_scale));
            }
            fric.set_bandpass(now.noise_hz, 2.0f);
        }
        const float t = seconds_at(i);
        // A regular 5.2 Hz vibrato of 1.2 percent, plus smoothed noise that makes the pitch drift
        // irregularly.
        const float vibrato = 1.0f + 0.012f * sine(5.2f * t) + 0.3f * jitter.lowpass(0.05f * noise.next());
        const float hz = f0 * now.pitch * vibrato;
        const float dt = hz / rate;
        phase += dt;
        // polyblep needs the phase back in [0, 1) before it can find the samples next to the wrap.
        phase -= std::floor(phase);
        const float saw = 2.0f * phase - 1.0f - polyblep(phase, dt);
        // The breath noise is scaled by voiced as well, so an unvoiced segment feeds nothing into
        // the formants.
        const float source = tilt.lowpass(saw) * now.voiced + 0.04f * noise.next() * now.voiced;
        float voice = 0.0f;
        for (std::size_t k = 0; k < 3; ++k)
            voice += formant_gain[k] * formant[k].process(source);
        // The frication filter runs even when now.noise is 0, so its state is already settled when
        // a consonant glides in and the count of noise draws stays the same per sample.
        out[i] = 3.0f * voice + now.noise * fric.process(noise.next());
    }
    fade_ends(out, 32, 256);
    normalize(out, 0.85f);
    return out;
}

} // namespace

std::vector<float> voice_female()
{
    // Three syllables, rising to the second and falling at the end.
    static constexpr Segment phrase[] = {
        { 0.03f, 500, 1500, 2500, 0.0f, 0.0f, 6500, 1.0f },
        { 0.09f, 500, 1500, 2500, 0.0f, 0.5f, 6500, 1.0f }, // s
        { 0.20f, 800, 1300, 2600, 1.0f, 0.0f, 3000, 1.08f }, // a
        { 0.06f, 380, 1300, 2600, 0.6f, 0.0f, 3000, 1.12f }, // l
        { 0.18f, 290, 2250, 2950, 1.0f, 0.0f, 3000, 1.18f }, // i
        { 0.06f, 280, 1650, 2550, 0.4f, 0.0f, 3000, 1.05f }, // n
        { 0.28f, 520, 880, 2450, 1.0f, 0.0f, 3000, 0.88f }, // o
        { 0.08f, 520, 880, 2450, 0.0f, 0.0f, 3000, 0.80f },
    };
    // The pitch peaks at 215 * 1.18, about 254 Hz, and drops to about 189 Hz on the last vowel.
    // The segments at both ends have zero levels but repeat their neighbour's formants, so sound
    // glides in and out without the vowel changing colour.
    return speak(phrase, std::size(phrase), 215.0f, 1.17f, 41);
}

std::vector<float> voice_male()
{
    // The first formant climbs from 400 Hz in the silent closure through 600 Hz in the burst to
    // 750 Hz in the vowel; the glides between them shape the opening consonant.
    static constexpr Segment phrase[] = {
        { 0.03f, 600, 1200, 2400, 0.0f, 0.0f, 1500, 1.0f },
        { 0.04f, 400, 900, 2300, 0.0f, 0.0f, 1500, 1.0f }, // b closure
        { 0.015f, 600, 1200, 2400, 0.2f, 0.6f, 1500, 1.0f }, // release burst
        { 0.20f, 750, 1150, 2450, 1.0f, 0.0f, 3000, 1.05f }, // a
        { 0.07f, 460, 1200, 1650, 0.7f, 0.0f, 3000, 1.10f }, // r
        { 0.19f, 560, 850, 2400, 1.0f, 0.0f, 3000, 1.15f }, // o
        { 0.07f, 260, 1100, 2200, 0.4f, 0.0f, 3000, 1.00f }, // m
        { 0.28f, 480, 1800, 2500, 1.0f, 0.0f, 3000, 0.85f }, // e
        { 0.08f, 480, 1800, 2500, 0.0f, 0.0f, 3000, 0.80f },
    };
    // A formant scale of 1 uses the table's frequencies as written.
    return speak(phrase, std::size(phrase), 112.0f, 1.0f, 43);
}

std::vector<float> engine_hum()
{
    // Two seconds of a 50 Hz hum. The harmonics repeat every fundamental
    // period (882 samples); only their slow wobble and the noise span the
    // loop, and all of them turn a whole number of times per loop, so the
    // loop is exactly periodic.
    constexpr std::size_t n = 88200;
    // The loop length must stay a multiple of this period, of twice it (the sub-harmonic) and of
    // half of it (the firing pulse). 88200 holds 100, 50 and 200 of them; a fraction left over
    // would put a step at the seam.
    constexpr std::size_t period = 882;
    constexpr int harmonics = 16;
    constexpr int wobbles = 3; // groups wobbling 1, 2 or 3 times per loop
    Noise noise(53);
    std::array<std::vector<float>, wobbles> wave;
    for (auto& w : wave)
        w.assign(period, 0.0f);
    // Harmonics are summed into tables one period long, so the sines are computed 882 times per
    // harmonic, not 88200 times. The tables are then read round and round.
    for (int k = 1; k <= harmonics; ++k) {
        // With the adjustments below, harmonic 1 ends at 0.7 and harmonic 2 at 0.536 * 1.5 * 1.6,
        // about 1.29, so 100 Hz is stronger than the 50 Hz fundamental.
        float a = 1.0f / std::pow(static_cast<float>(k), 0.9f);
        if (k % 2 == 0)
            a *= 1.5f; // firing pulses of a four-cylinder: even orders dominate
        if (k == 2)
            a *= 1.6f;
        if (k == 1)
            a *= 0.7f;
        // A random phase for each harmonic keeps their peaks from lining up into one sharp spike.
        const float offset = noise.unit();
        // Harmonics 3, 6, 9 go to table 0, which wobbles once per loop, and 1, 4, 7 to table 1,
        // which wobbles twice. Neighbouring harmonics therefore swell at different times.
        auto& w = wave[static_cast<std::size_t>(k % wobbles)];
        for (std::size_t j = 0; j < period; ++j)
            w[j] += a
                * sine(static_cast<float>(k) * static_cast<float>(j) / static_cast<float>(period) + offset);
    }
    std::vector<float> out(n, 0.0f);
    for (std::size_t g = 0; g < wave.size(); ++g) {
        LoopPhase wobble(g + 1, n, static_cast<std::uint64_t>(noise.unit() * static_cast<float>(n)));
        float depth = 1.0f;
        // j follows i % period without a division per sample.
        for (std::size_t i = 0, j = 0; i < n; ++i, j = j + 1 == period ? 0 : j + 1) {
            const float p = wobble.next();
            if (i % 8 == 0)
                depth = 1.0f + 0.15f * sine(p);
            out[i] += depth * wave[g][j];
        }
    }
    // Uneven firing: a soft sub-harmonic (two periods long).
    for (std::size_t i = 0; i < n; ++i)
        out[i] += 0.25f * sine(static_cast<float>(i % (2 * period)) / static_cast<float>(2 * period));

    // Combustion noise, chuffing with each firing.
    std::vector<float> chuff(n);
    for (float& v : chuff)
        v = noise.next();
    Biquad lp = Biquad::lowpass(700.0f, 0.7f);
    // A single plain pass would begin with an empty filter state that does not match the loop's
    // end, and the seam would be heard.
    filter_loop(chuff, [&lp](float x) { return lp.process(x); });
    normalize(chuff, 1.0f);
    // One pulse per 441 samples, so 100 a second. The quarter-turn offset puts the peak, 1.0, at j
    // = 0; halfway through, the level is down to about 0.35. Cubing narrows the peak: where c is
    // 0.5 the level is only about 0.43.
    std::array<float, period / 2> firing {};
    for (std::size_t j = 0; j < firing.size(); ++j) {
        const float c = 0.5f + 0.5f * sine(static_cast<float>(j) / static_cast<float>(firing.size()) + 0.25f);
        firing[j] = 0.35f + 0.65f * c * c * c;
    }
    for (std::size_t i = 0; i < n; ++i)
        out[i] += 0.9f * chuff[i] * firing[i % firing.size()];
    normalize(out, 0.8f);
    return out;
}

std::vector<float> siren()
{
    // A 1.2 s loop of two tones, high then low, each a whole number of cycles
    // long so the tones meet at phase 0 and the loop joins without a click.
    constexpr std::size_t half = 26460; // 0.6 s
    std::vector<float> out(2 * half);
    // 576 cycles in 0.6 s are 960 Hz and 462 cycles are 770 Hz. Both counts must remain whole
    // numbers for the joins to work.
    LoopPhase high(576, half), low(462, half);
    for (std::size_t i = 0; i < half; ++i)
        out[i] = triangle(high.next());
    for (std::size_t i = 0; i < half; ++i)
        out[half + i] = triangle(low.next());
    // a triangle's steep sides: at 0.5 a step between samples stays small, at
    // the seam too
    normalize(out, 0.5f);
    return out;
}

std::vector<float> opponent_search()
{
    // A four-second loop: a dissonant drone that swells, a filter sweep that
    // scans once a second, a ping each second and a quiet ticking.
    constexpr std::size_t n = 176400;
    std::vector<float> out(n, 0.0f);
    Noise noise(67);

    // Cycles per four-second loop: 220 is 55 Hz, 330 is 82.5 Hz, a fifth above, and 233 is 58.25
    // Hz. The last rubs against the first at 3.25 beats a second, 13 per loop, so the beating also
    // repeats cleanly.
    LoopPhase d1(220, n), d2(330, n), d3(233, n), swell(1, n);
    for (std::size_t i = 0; i < n; ++i) {
        const float s = 0.6f + 0.4f * sine(swell.next());
        out[i] = s * (0.5f * triangle(d1.next()) + 0.3f * sine(d2.next()) + 0.25f * sine(d3.next()));
    }

    std::vector<float> scan(n);
    for (float& s : scan)
        s = noise.next();
    Biquad bp;
    std::size_t k = 0;
    // The centre moves between 400 and 3200 Hz, four times per loop. k wraps at n, so if the
    // filter is fed more than one turn of the loop, a given position meets the same centre again.
    auto sweep = [&](float x) {
        if (k % 16 == 0) {
            const float u = static_cast<float>(k) / static_cast<float>(n);
            bp.set_bandpass(1800.0f + 1400.0f * sine(4.0f * u), 8.0f);
        }
        k = (k + 1) % n;
        return bp.process(x);
    };
    filter_loop(scan, sweep);
    normalize(scan, 1.0f);
    // Four pulses per loop match the four sweeps, so the loudness keeps a fixed relation to the
    // scan.
    LoopPhase pulse(4, n);
    for (std::size_t i = 0; i < n; ++i) {
        const float p = 0.5f + 0.5f * sine(pulse.next());
        out[i] += 0.35f * scan[i] * p;
    }

    // The pings start at samples 0, 44100, 88200 and 132300 and alternate between two pitches a
    // fourth apart.
    for (int beat = 0; beat < 4; ++beat) {
        const float hz = beat % 2 == 0 ? 1760.0f : 1318.5f;
        const std::size_t start = n * static_cast<std::size_t>(beat) / 4;
        Phasor osc(hz);
        Decay fade(0.3f);
        float attack = 0.0f;
        add_into_loop(out, start, samples_for(0.8), [&](std::size_t j) {
            // The pitch sinks by 2 percent per second, so 1760 Hz is near 1732 Hz when the ping
            // ends at 0.8 s.
            if (j % 64 == 0)
                osc.set_hz(hz * (1.0f - 0.02f * seconds_at(j))); // a slight downward chirp
            attack = std::min(1.0f, attack + 1.0f / (0.002f * rate));
            const float v = attack * (0.35f * osc.sin1() + 0.08f * osc.sin2()) * fade.next();
            osc.step();
            return v;
        });
    }
    Biquad hat = Biquad::highpass(6000.0f, 0.7f);
    std::vector<float> tick(samples_for(0.03));
    for (std::size_t j = 0; j < tick.size(); ++j)
        tick[j] = hat.process(noise.next()) * std::exp(-seconds_at(j) / 0.006f);
    fade_ends(tick, 4, 16);
    // Eight ticks a second, with every fourth one louder. Multiplying before dividing keeps
    // rounding from adding up: the spacing is 5512.5 samples, so tick 1 lands on 5512 and tick 2
    // exactly on 11025.
    for (std::size_t t = 0; t < 32; ++t)
        add_wrapped(out, n * t / 32, tick, t % 4 == 0 ? 0.15f : 0.07f);

    normalize(out, 0.8f);
    return out;
}

namespace {

enum class Lead { Bell, Pluck, Soft };
enum class Pad { Sustain, Arpeggio };
enum class Bass { Quarters, RootFifth, Offbeat };
enum class Drums { Rock, FourFloor, HalfTime };

// A tune of eight bars in 4/4: a melody over a four-bar backing (chords,
// bass, drums) played twice. Written in eighth notes; melody letters are
// scale steps: 'd' is the key's root, 'a'..'c' the three steps below it and
// 'e'..'o' those above; '-' holds the previous note, '.' rests.
struct Song {
    float bpm;
    int root_midi;
    // Semitones above the root for the seven steps of one octave; step_semitones extends them to
    // other octaves.
    std::array<int, 7> scale;
    std::array<int, 4> chords; // scale step of each backing bar's chord root
    // Must hold at least 64 characters: render_song reads by index and does not look for the
    // terminator.
    const char* melody; // 64 eighths
    Lead lead;
    Pad pad;
    Bass bass;
    Drums drums;
};

constexpr std::array<int, 7> major { 0, 2, 4, 5, 7, 9, 11 };
constexpr std::array<int, 7> minor { 0, 2, 3, 5, 7, 8, 10 };
// Minor with the sixth step raised from 8 to 9 semitones.
constexpr std::array<int, 7> dorian { 0, 2, 3, 5, 7, 9, 10 };

// Chord numbers count scale steps from 0: with root 60 and the major scale, 0, 4, 5, 3 are C, G, A
// minor and F.
constexpr std::array<Song, 4> songs { {
    { 124.0f, 60, major, { 0, 4, 5, 3 }, "f-h-k-h-j-l-j-h-i-k-m---l-k-i-h-f-h-k-m-l---j-l-m-l-k-i-k-i-h---",
        Lead::Bell, Pad::Sustain, Bass::Quarters, Drums::Rock },
    { 132.0f, 57, minor, { 0, 5, 2, 6 }, "k-h-k-m-m-k-i-k-j-h-f-h-j-l-n---o-n-m-k-m-k-m-n-o---m-j-l---j---",
        Lead::Pluck, Pad::Arpeggio, Bass::RootFifth, Drums::FourFloor },
    { 126.0f, 55, major, { 0, 3, 1, 4 }, "d-f-h-k-i-h-g-i-l-k-i-h-j-h-e---k-m-l-k-n-m-k-i-l-i-k-l-o---j---",
        Lead::Soft, Pad::Sustain, Bass::Offbeat, Drums::HalfTime },
    { 138.0f, 50, dorian, { 0, 3, 0, 6 }, "h.h.k-h.i.g.i-n-m-l-k-h-j-l-j-g-h.k.m-o-n-m-l-i-l-h-l-o-n---l---",
        Lead::Pluck, Pad::Arpeggio, Bass::Quarters, Drums::FourFloor },
} };

float midi_hz(int note)
{
    // Note 69 is 440 Hz and 12 semitones double the frequency, so note 57 is 220 Hz.
    return 440.0f * std::exp2(static_cast<float>(note - 69) / 12.0f);
}

int step_semitones(const std::array<int, 7>& scale, int step)
{
    // Rounds down for negative steps too, so within stays in 0..6. Step -1 gives octave -1 and
    // within 6, which in major is 11 - 12 = -1 semitone. Plain division would give octave 0 and an
    // index of -1.
    const int octave = step >= 0 ? step / 7 : -((-step + 6) / 7);
    const int within = step - octave * 7;
    return scale[static_cast<std::size_t>(within)] + 12 * octave;
}

// A note with an attack/decay envelope and a short release after the gate.
struct NoteShape {
    // Attack, decay_tau and release are in seconds, and decay_tau must be above 0 because add_note
    // divides by it. Sustain is the level, from 0 to 1, that the decay settles at.
    float attack, decay_tau, sustain, release;
};

// `tone()` gives the next raw sample of the note's oscillator.
template <class Tone>
void add_note(std::vector<float>& loop, std::size_t start, std::size_t gate, const NoteShape& shape,
    float level, Tone&& tone)
{
    const std::size_t release = samples_for(shape.release);
    // The lower bound of one sample lets an attack of 0 mean full level at once, with no division
    // by zero.
    const float attack_step = 1.0f / std::max(1.0f, shape.attack * rate);
    const float decay = std::exp(-1.0f / (shape.decay_tau * rate));
    const float release_step = 1.0f / static_cast<float>(std::max<std::size_t>(release, 1));
    // Three factors make the envelope: a ramps up, excess fades towards 0, and r falls once the
    // gate ends. With sustain 0.2 and decay_tau 0.4 s, the level 0.4 s in is 0.2 + 0.8 * 0.37,
    // about 0.49.
    float a = 0.0f, excess = 1.0f - shape.sustain, r = 1.0f;
    // The release is added after the gate and may wrap into the loop's start. r reaches 0 on its
    // last sample, so the note ends in silence.
    add_into_loop(loop, start, gate + release, [&](std::size_t k) {
        a = std::min(1.0f, a + attack_step);
        excess *= decay;
        if (k >= gate)
            r = std::max(0.0f, r - release_step);
        return level * a * (shape.sustain + excess) * r * tone();
    });
}

struct DrumKit {
    std::vector<float> kick, snare, hat;
};

DrumKit make_drums(Noise& noise)
{
    DrumKit kit;
    kit.kick.resize(samples_for(0.3));
    float phase = 0.0f;
    OnePole click_lp(3000.0f);
    for (std::size_t i = 0; i < kit.kick.size(); ++i) {
        const float t = seconds_at(i);
        // The pitch falls from 135 Hz towards 45 Hz, which gives the kick its punch.
        phase += (45.0f + 90.0f * std::exp(-t / 0.03f)) / rate;
        kit.kick[i] = sine(phase) * std::exp(-t / 0.12f)
            + 0.3f * click_lp.lowpass(noise.next()) * std::exp(-t / 0.002f);
    }
    kit.snare.resize(samples_for(0.2));
    Biquad snare_bp = Biquad::bandpass(2500.0f, 0.8f);
    for (std::size_t i = 0; i < kit.snare.size(); ++i) {
        const float t = seconds_at(i);
        kit.snare[i] = 0.5f * sine(185.0f * t) * std::exp(-t / 0.05f)
            + 1.2f * snare_bp.process(noise.next()) * std::exp(-t / 0.07f);
    }
    kit.hat.resize(samples_for(0.06));
    Biquad hat_hp = Biquad::highpass(7000.0f, 0.7f);
    for (std::size_t i = 0; i < kit.hat.size(); ++i)
        kit.hat[i] = hat_hp.process(noise.next()) * std::exp(-seconds_at(i) / 0.015f);
    // Bringing each drum to the same level lets the gains in render_song alone set the balance.
    for (auto* d : { &kit.kick, &kit.snare, &kit.hat }) {
        fade_ends(*d, 16, 64);
        normalize(*d, 1.0f);
    }
    return kit;
}

std::vector<float> render_song(const Song& song, std::uint32_t seed)
{
    // An eighth lasts 30 / bpm seconds: at 124 bpm that is 10669 samples after rounding. All
    // positions are built from this whole number, so the bars fill the loop exactly, with no
    // remainder at the seam.
    const auto step = static_cast<std::size_t>(std::lround(rate * 30.0f / song.bpm)); // one eighth
    const std::size_t n = 64 * step;
    Noise noise(seed);
    std::vector<float> lead(n, 0.0f), band(n / 2, 0.0f); // the backing is half as long

    // Melody.
    const NoteShape lead_shape = song.lead == Lead::Soft ? NoteShape { 0.02f, 0.6f, 0.7f, 0.12f }
        : song.lead == Lead::Bell                        ? NoteShape { 0.005f, 0.4f, 0.2f, 0.08f }
                                                         : NoteShape { 0.003f, 0.25f, 0.1f, 0.06f };
    for (std::size_t s = 0; s < 64; ++s) {
        const char c = song.melody[s];
        // Skips rests and also '-', which the note before it has already counted into its length.
        if (c < 'a' || c > 'o')
            continue;
        std::size_t len = 1;
        // "m---" gives a length of 4. Stopping at 64 means a note is not held across the seam;
        // only its release wraps.
        while (s + len < 64 && song.melody[s + len] == '-')
            ++len;
        // The melody sits an octave above the root: 'f' is step 2, so with root 60 in major it is
        // note 60 + 12 + 4 = 76, about 659 Hz.
        const float hz = midi_hz(song.root_midi + 12 + step_semitones(song.scale, c - 'd'));
        Phasor osc(hz);
        Decay bright2(0.1f), bright3(0.05f);
        std::size_t k = 0;
        // The lambda refers to this iteration's oscillator and counter, so it must be used up
        // before the iteration ends; add_note calls it once per sample and does not keep it.
        auto tone = [&, kind = song.lead]() {
            float v = 0.0f;
            switch (kind) {
            case Lead::Bell:
                v = osc.sin1() + 0.25f * osc.sin2() + 0.1f * osc.sin3();
                break;
            case Lead::Pluck:
                v = osc.sin1() + 0.4f * osc.sin2() * bright2.next() + 0.2f * osc.sin3() * bright3.next();
                break;
            // The vibrato moves the pitch by 0.4 percent, about 7 cents, and waits 0.15 s so that
            // short notes stay steady.
            case Lead::Soft:
                // A gentle vibrato after the onset.
                if (k % 64 == 0 && k > samples_for(0.15))
                    osc.set_hz(hz * (1.0f + 0.004f * sine(5.0f * seconds_at(k))));
                v = osc.sin1() + 0.15f * osc.sin2();
                break;
            }
            ++k;
            osc.step();
            return v;
        };
        // Ending the gate an eighth of a step early separates repeated notes, and the release
        // fills the gap.
        add_note(lead, s * step, len * step - step / 8, lead_shape, 0.3f, tone);
    }
    // Dotted-quarter echo on the melody (y[i] = x[i] + 0.3 y[i - d]), in
    // place. The echoes of the loop's end then carry on into its start,
    // fading by 0.3 each repeat, as they do when the loop repeats.
    {
        constexpr float feedback = 0.3f;
        const std::size_t delay = 3 * step;
        // Must run forwards: lead[i - delay] already holds its own echoes, and that is what makes
        // the echo repeat.
        for (std::size_t i = delay; i < n; ++i)
            lead[i] += feedback * lead[i - delay];
        std::vector<float> carry(lead.end() - static_cast<std::ptrdiff_t>(delay), lead.end());
        // Stops after 12 repeats, when 0.3 to the 12th has shrunk the tail to about 0.0000005, or
        // earlier if no whole block is left.
        for (std::size_t base = 0; base + delay <= n - delay && base < 12 * delay; base += delay)
            for (std::size_t i = 0; i < delay; ++i) {
                carry[i] *= feedback;
                lead[base + i] += carry[i];
            }
    }

    // Chords: a soft sustained triad or an eighth-note arpeggio.
    for (std::size_t bar = 0; bar < 4; ++bar) {
        const int root = song.chords[bar];
        // Taking every other scale step lets the scale choose the chord's quality: in major, root
        // 5 gives 9, 12 and 16 semitones, a minor triad.
        const std::array<int, 3> triad { step_semitones(song.scale, root),
            step_semitones(song.scale, root + 2), step_semitones(song.scale, root + 4) };
        if (song.pad == Pad::Sustain) {
            for (int semis : triad) {
                const float hz = midi_hz(song.root_midi + semis);
                Phasor osc(hz);
                add_note(
                    band, bar * 8 * step, 8 * step, NoteShape { 0.08f, 1.0f, 0.8f, 0.2f }, 0.09f, [&osc] {
                        const float v = osc.sin1() - osc.sin3() / 9.0f; // a rounded triangle
                        osc.step();
                        return v;
                    });
            }
        } else {
            for (std::size_t e = 0; e < 8; ++e) {
                // Up and down the triad, then again an octave higher: 0, 4, 7 plays as 0 4 7 4 12
                // 16 19 16.
                constexpr std::array<std::size_t, 8> order { 0, 1, 2, 1, 0, 1, 2, 1 };
                const int semis = triad[order[e]] + (e >= 4 ? 12 : 0);
                const float hz = midi_hz(song.root_midi + semis);
                Phasor osc(hz);
                add_note(band, (bar * 8 + e) * step, step, NoteShape { 0.004f, 0.15f, 0.0f, 0.05f }, 0.12f,
                    [&osc] {
                        const float v = osc.sin1() + 0.2f * osc.sin2();
                        osc.step();
                        return v;
                    });
            }
        }
    }

    // Bass on the chord root, two octaves down.
    for (std::size_t bar = 0; bar < 4; ++bar) {
        // With root 57 in minor, chord step 5 gives 57 - 24 + 8 = 41, about 87 Hz.
        const int root = song.root_midi - 24 + step_semitones(song.scale, song.chords[bar]);
        auto bass_note = [&](std::size_t eighth, std::size_t len, int semis) {
            const float hz = midi_hz(root + semis);
            Phasor osc(hz);
            add_note(band, (bar * 8 + eighth) * step, len * step - step / 6,
                NoteShape { 0.005f, 0.2f, 0.6f, 0.04f }, 0.35f, [&osc] {
                    const float v = osc.sin1() + 0.3f * osc.sin2() + 0.1f * osc.sin3();
                    osc.step();
                    return v;
                });
        };
        switch (song.bass) {
        case Bass::Quarters:
            for (std::size_t q = 0; q < 4; ++q)
                bass_note(q * 2, 2, 0);
            break;
        case Bass::RootFifth:
            // Each half bar plays root, root, fifth, octave. The 7 and 12 are fixed semitones, not
            // scale steps.
            for (std::size_t e = 0; e < 8; ++e)
                bass_note(e, 1, e % 4 == 2 ? 7 : (e % 4 == 3 ? 12 : 0));
            break;
        case Bass::Offbeat:
            // The root marks the downbeat, then the notes fall between the beats, with the fifth
            // on eighth 5.
            bass_note(0, 1, 0);
            for (std::size_t e = 1; e < 8; e += 2)
                bass_note(e, 1, e == 5 ? 7 : 0);
            break;
        }
    }

    // Drums.
    const DrumKit kit = make_drums(noise);
    for (std::size_t bar = 0; bar < 4; ++bar) {
        for (std::size_t e = 0; e < 8; ++e) {
            const std::size_t at = (bar * 8 + e) * step;
            bool kick = false, snare = false;
            float hat = 0.0f;
            switch (song.drums) {
            // Even eighths are the beats, so 2 and 6 are the backbeats; every second bar adds a
            // kick just after beat three.
            case Drums::Rock:
                kick = e == 0 || e == 4 || (e == 5 && bar % 2 == 1);
                snare = e == 2 || e == 6;
                hat = e % 2 == 0 ? 0.10f : 0.06f;
                break;
            case Drums::FourFloor:
                kick = e % 2 == 0;
                snare = e == 2 || e == 6;
                hat = e % 2 == 1 ? 0.11f : 0.04f;
                break;
            // A single snare on beat three makes the pulse feel half as fast.
            case Drums::HalfTime:
                kick = e == 0 || e == 5;
                snare = e == 4;
                hat = 0.06f;
                break;
            }
            if (kick)
                add_wrapped(band, at, kit.kick, 0.55f);
            if (snare)
                add_wrapped(band, at, kit.snare, 0.28f);
            add_wrapped(band, at, kit.hat, hat);
        }
    }

    OnePole soften(9000.0f);
    // The backing must close on itself at four bars, because it is repeated inside the loop as
    // well as at its end.
    filter_loop(band, [&soften](float x) { return soften.lowpass(x); });
    // j returns to 0 halfway through, so bars 5 to 8 of the melody get the same backing as bars 1
    // to 4.
    for (std::size_t i = 0, j = 0; i < n; ++i, j = j + 1 == band.size() ? 0 : j + 1)
        lead[i] += band[j];
    normalize(lead, 0.8f);
    return lead;
}

} // namespace

std::vector<float> music(int index)
{
    // An index outside the table falls back to the first song.
    const std::size_t i
        = index >= 0 && index < static_cast<int>(songs.size()) ? static_cast<std::size_t>(index) : 0;
    return render_song(songs[i], 71u + static_cast<std::uint32_t>(i));
}

} // namespace engine::audio::recipes

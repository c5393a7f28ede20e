// src/platform/audio/mixer.h
#pragma once

#include "platform/audio/clip.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine::audio {

// A playing voice, by slot and generation; generation 0 means "no voice".
// Ids of voices that ended stay harmless: they match nothing.
struct VoiceId {
    std::uint32_t slot = 0;
    std::uint32_t generation = 0;

    explicit operator bool() const { return generation != 0; }
    friend bool operator==(VoiceId, VoiceId) = default;
};

// What a live voice plays, for the automation `audio` op.
struct VoiceInfo {
    VoiceId id;
    std::string clip;
    float volume; // 0..1
    float pitch; // playback rate, 1 = as recorded
    bool loop;
    bool paused;
    bool one_shot; // started by play_one_shot
};

// A one-shot the game asked for.
struct PlayedRecord {
    std::string clip;
    float volume;
};

// Sums up to max_voices clips into a stereo stream. The main thread calls
// everything but mix(); mix() runs in the audio callback and only reads and
// steps voices (no allocation, no locks, no logging). With a device open,
// main-thread calls hold the device's lock for a few instructions each.
// Without one, advance() moves playback on as if mixed (headless runs).
class Mixer {
public:
    static constexpr int max_voices = 32;
    static constexpr int sample_rate = Clip::sample_rate;
    static constexpr float min_pitch = 0.05f;
    static constexpr float max_pitch = 4.0f;
    static constexpr std::size_t max_one_shot_records = 256;

    Mixer() = default;
    // A device's callback holds the mixer's address: neither copied nor moved.
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // Starts a voice from the clip's start. Volume is clamped to 0..1, pitch
    // to 0.05..4 (NaN reads 0 and 1). An empty clip gives an empty id; so does
    // a full mixer with no one-shot to replace (logged).
    VoiceId play(
        std::shared_ptr<const Clip> clip, float volume = 1.0f, float pitch = 1.0f, bool loop = false);
    // Fire and forget on top of whatever plays; recorded for take_one_shots().
    void play_one_shot(std::shared_ptr<const Clip> clip, float volume = 1.0f);

    // Ends a voice (a short fade avoids a click); unknown ids are ignored.
    void stop(VoiceId id);
    void stop_all();
    void set_volume(VoiceId id, float volume);
    void set_pitch(VoiceId id, float pitch);
    void set_paused(VoiceId id, bool paused);
    // True from play() until the voice ends or is stopped, paused or not.
    bool is_playing(VoiceId id) const;
    bool is_paused(VoiceId id) const;

    // Gain on the whole mix, clamped to 0..1.
    void set_master_volume(float volume);
    float master_volume() const { return m_master_target; }

    // Writes `frames` stereo frames (2 * frames floats), every sample in
    // (-1, 1): loud sums are soft-clipped rather than wrapped.
    void mix(float* out_stereo_interleaved, int frames);
    // Moves playback on by `seconds` without output: ends voices that would
    // have ended, wraps loops, completes stop fades.
    void advance(double seconds);

    // One-shots started since the previous call, oldest first; the log keeps
    // the latest max_one_shot_records when nobody collects it.
    std::vector<PlayedRecord> take_one_shots();
    // Live voices (not stopped, not ended), by slot.
    std::vector<VoiceInfo> active_voices() const;

private:
    friend class AudioDevice;

    enum class State : std::uint8_t { Free, Playing, Stopping, Ended };

    struct Voice {
        std::shared_ptr<const Clip> clip; // released on the main thread only
        const float* data = nullptr;
        std::size_t length = 0;
        double position = 0.0; // in clip samples
        float volume = 1.0f;
        float pitch = 1.0f;
        float gain = 0.0f; // applied at the end of the last block
        bool loop = false;
        bool paused = false;
        bool one_shot = false;
        State state = State::Free;
        std::uint32_t generation = 0;
        std::uint64_t serial = 0; // start order, for replacing the oldest one-shot
    };

    // Holds the device's lock when one is open.
    class Guard {
    public:
        explicit Guard(const Mixer& mixer);
        ~Guard();
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

    private:
        std::uint32_t m_device;
    };

    VoiceId start(std::shared_ptr<const Clip> clip, float volume, float pitch, bool loop, bool one_shot);
    // The playing voice an id names, or nullptr (stale, stopped, ended).
    template <class Self> static auto live(Self& self, VoiceId id) -> decltype(&self.m_voices[0]);

    std::array<Voice, max_voices> m_voices {};
    std::vector<PlayedRecord> m_one_shots;
    std::uint64_t m_serial = 0;
    float m_master = 1.0f;
    float m_master_target = 1.0f;
    std::uint32_t m_device = 0; // set by AudioDevice while open
};

} // namespace engine::audio

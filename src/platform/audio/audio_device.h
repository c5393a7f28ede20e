// src/platform/audio/audio_device.h
#pragma once

#include "platform/audio/mixer.h"
#include "platform/json/result.h"

#include <cstdint>

namespace engine::audio {

// The sound card, fed by a Mixer: SDL audio at 44.1 kHz, float32 stereo,
// whose callback calls Mixer::mix. On desktop the callback runs on SDL's
// audio thread; the mixer's main-thread calls then take SDL's device lock.
// Closing (destruction) waits for a running callback to return. The mixer
// must outlive the device.
class AudioDevice {
public:
    // Starts playback. Fails with a clear message when there is no sound
    // output: no audio subsystem, no device, or SDL's "dummy" driver (as in
    // CI and headless runs); the game then runs on the Mixer alone.
    static Result<AudioDevice> open(Mixer& mixer);

    AudioDevice(AudioDevice&& other) noexcept;
    AudioDevice& operator=(AudioDevice&& other) noexcept;
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;
    ~AudioDevice();

    // Frames per callback that SDL granted.
    int buffer_frames() const { return m_buffer_frames; }

private:
    AudioDevice(Mixer& mixer, std::uint32_t device, int buffer_frames, bool owns_subsystem);
    void close();

    Mixer* m_mixer = nullptr; // not owned
    std::uint32_t m_device = 0;
    int m_buffer_frames = 0;
    bool m_owns_subsystem = false;
};

} // namespace engine::audio

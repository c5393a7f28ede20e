/*
 * Connects a Mixer to the sound card through SDL. open() starts the audio subsystem if needed,
 * rejects drivers without real output, opens the device and only then lets the callback run. The
 * resulting AudioDevice is a move-only owner, and close() undoes these steps in reverse. The mixer
 * is told the device id for as long as the device is open.
 */
#include "platform/audio/audio_device.h"

#include "platform/core/log.h"

#include <string_view>
#include <utility>

#include <SDL.h>

namespace engine::audio {
namespace {

// The user pointer is the mixer given as userdata. A stereo float frame takes 8 bytes, so a buffer
// of 8192 bytes asks for 1024 frames.
void fill(void* user, Uint8* stream, int bytes)
{
    // SDL hands over a buffer of exactly the negotiated format: float32 stereo.
    static_cast<Mixer*>(user)->mix(
        reinterpret_cast<float*>(stream), bytes / static_cast<int>(2 * sizeof(float)));
}

} // namespace

Result<AudioDevice> AudioDevice::open(Mixer& mixer)
{
    // Remembers whether the subsystem was started here; one that was already running belongs to
    // someone else and must not be shut down.
    bool owns_subsystem = false;
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return fail("audio: no audio subsystem ({}); running without sound", SDL_GetError());
        owns_subsystem = true;
    }
    // Needed on each failure path below, as no AudioDevice exists yet whose destructor would clean
    // up.
    auto give_up = [owns_subsystem] {
        if (owns_subsystem)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
    };

    const char* driver = SDL_GetCurrentAudioDriver();
    // The dummy driver would open without error yet play nothing, so it is treated as having no
    // output.
    if (!driver || std::string_view(driver) == "dummy") {
        give_up();
        return fail("audio: no sound output (driver '{}'); running without sound", driver ? driver : "none");
    }

    SDL_AudioSpec want {};
    want.freq = Mixer::sample_rate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &fill;
    want.userdata = &mixer;
    SDL_AudioSpec have {};
    // No allowed changes: SDL converts to whatever the hardware wants.
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (id == 0) {
        // Copied before give_up(), because shutting the subsystem down can change SDL's error
        // text.
        const std::string why = SDL_GetError();
        give_up();
        return fail("audio: cannot open an output device on '{}' ({}); running without sound", driver, why);
    }
    // SDL opens devices paused, so the mixer knows the id before the first callback can run.
    mixer.m_device = id;
    SDL_PauseAudioDevice(id, 0);
    log::get("audio")->info(
        "playing on '{}' driver, {} Hz, {} frames per callback", driver, have.freq, have.samples);
    return AudioDevice(mixer, id, have.samples, owns_subsystem);
}

AudioDevice::AudioDevice(Mixer& mixer, std::uint32_t device, int buffer_frames, bool owns_subsystem)
    : m_mixer(&mixer)
    , m_device(device)
    , m_buffer_frames(buffer_frames)
    , m_owns_subsystem(owns_subsystem)
{
}

// The moved-from object keeps no device and no subsystem, so its destructor closes nothing.
AudioDevice::AudioDevice(AudioDevice&& other) noexcept
    : m_mixer(std::exchange(other.m_mixer, nullptr))
    , m_device(std::exchange(other.m_device, 0))
    , m_buffer_frames(other.m_buffer_frames)
    , m_owns_subsystem(std::exchange(other.m_owns_subsystem, false))
{
}

AudioDevice& AudioDevice::operator=(AudioDevice&& other) noexcept
{
    if (this != &other) {
        close();
        m_mixer = std::exchange(other.m_mixer, nullptr);
        m_device = std::exchange(other.m_device, 0);
        m_buffer_frames = other.m_buffer_frames;
        m_owns_subsystem = std::exchange(other.m_owns_subsystem, false);
    }
    return *this;
}

AudioDevice::~AudioDevice()
{
    close();
}

// The device goes first, as it depends on the subsystem. Each step resets its own field, which
// makes a second call do nothing.
void AudioDevice::close()
{
    if (m_device != 0) {
        SDL_CloseAudioDevice(m_device); // waits for a running callback
        if (m_mixer)
            m_mixer->m_device = 0;
        m_device = 0;
    }
    if (m_owns_subsystem) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        m_owns_subsystem = false;
    }
    m_mixer = nullptr;
}

} // namespace engine::audio

/*
 * Sums a fixed set of voices into one mono signal and writes it to both stereo channels. Calls
 * that change voices take the device lock through Guard and set only states and targets; the gain
 * ramps and the step from Stopping to Ended happen in mix(), or in advance() when nothing pulls
 * audio. A voice is addressed by slot plus generation, so an old id goes dead once its slot is
 * reused. start() is the one place that gives a voice its clip, and the voice holds that clip
 * until a later start() takes the slot.
 */
#include "platform/audio/mixer.h"

#include "platform/core/log.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include <SDL.h>

namespace engine::audio {
namespace {

float clamp_volume(float v)
{
    // std::clamp would pass NaN through, since comparisons with it are false, so NaN is caught
    // first.
    return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}

float clamp_pitch(float p)
{
    // The lower bound is above zero, so an unpaused voice keeps moving and one that doesn't loop
    // reaches its end.
    return std::isnan(p) ? 1.0f : std::clamp(p, Mixer::min_pitch, Mixer::max_pitch);
}

// Linear up to the knee, then bends smoothly towards (never reaching) 1.
float soft_clip(float x)
{
    constexpr float knee = 0.8f;
    constexpr float room = 1.0f - knee;
    const float a = std::fabs(x);
    if (a <= knee)
        return x;
    // tanh has slope 1 at zero, so the curve leaves the knee without a kink. An input of 1.0 gives
    // 0.8 + 0.2 * tanh(1), about 0.952.
    const float y = knee + room * std::tanh((a - knee) / room);
    // Far above the knee tanh rounds to 1, so the cap keeps the result below 1. copysign mirrors
    // the curve for negative input.
    return std::copysign(std::fmin(y, 0.99999f), x);
}

} // namespace

// The device id is copied, so the destructor unlocks the same device that was locked.
Mixer::Guard::Guard(const Mixer& mixer)
    : m_device(mixer.m_device)
{
    if (m_device != 0)
        SDL_LockAudioDevice(m_device);
}

Mixer::Guard::~Guard()
{
    if (m_device != 0)
        SDL_UnlockAudioDevice(m_device);
}

VoiceId Mixer::play(std::shared_ptr<const Clip> clip, float volume, float pitch, bool loop)
{
    return start(std::move(clip), volume, pitch, loop, false);
}

void Mixer::play_one_shot(std::shared_ptr<const Clip> clip, float volume)
{
    if (!clip)
        return;
    if (m_one_shots.size() == max_one_shot_records)
        m_one_shots.erase(m_one_shots.begin());
    // Recorded before start(), so the list holds the request even when the clip is empty or no
    // voice is free.
    m_one_shots.push_back(PlayedRecord { clip->name(), clamp_volume(volume) });
    start(std::move(clip), volume, 1.0f, false, true);
}

VoiceId Mixer::start(std::shared_ptr<const Clip> clip, float volume, float pitch, bool loop, bool one_shot)
{
    if (!clip || clip->size() == 0)
        return {};
    const std::string name = clip->name();
    std::shared_ptr<const Clip> released; // an ended voice's clip, let go after the lock
    VoiceId id;
    {
        Guard guard(*this);
        // A free or ended slot first, then one fading out, then the oldest one-shot.
        Voice* slot = nullptr;
        for (State wanted : { State::Free, State::Ended, State::Stopping }) {
            for (Voice& v : m_voices)
                if (v.state == wanted) {
                    slot = &v;
                    break;
                }
            if (slot)
                break;
        }
        if (!slot) {
            // The smallest serial is the earliest start. Playing voices from play() are not
            // candidates, so 32 of them make the call fail.
            for (Voice& v : m_voices)
                if (v.one_shot && (!slot || v.serial < slot->serial))
                    slot = &v;
        }
        if (slot) {
            Voice& v = *slot;
            // The pointer and length are read before the clip is moved from below.
            v.data = clip->samples().data();
            v.length = clip->size();
            // `released` outlives the locked block, so freeing the old clip's samples can't hold
            // up the audio callback.
            released = std::exchange(v.clip, std::move(clip));
            v.position = 0.0;
            v.volume = clamp_volume(volume);
            v.pitch = clamp_pitch(pitch);
            // Starting at the target gain leaves the clip's attack without a ramp.
            v.gain = v.volume;
            v.loop = loop;
            v.paused = false;
            v.one_shot = one_shot;
            v.state = State::Playing;
            // Wraps to 1 because 0 means "no voice". The new value makes ids of the slot's former
            // voice stop matching.
            v.generation = v.generation == UINT32_MAX ? 1 : v.generation + 1;
            v.serial = ++m_serial;
            id = VoiceId { static_cast<std::uint32_t>(slot - m_voices.data()), v.generation };
        }
    }
    if (!id)
        log::get("audio")->warn("all {} voices busy; '{}' not played", max_voices, name);
    return id;
}

// Self is Mixer or const Mixer, so one body serves setters and queries. Callers hold a Guard for
// as long as they use the pointer.
template <class Self> auto Mixer::live(Self& self, VoiceId id) -> decltype(&self.m_voices[0])
{
    if (!id || id.slot >= self.m_voices.size())
        return nullptr;
    auto& v = self.m_voices[id.slot];
    return v.generation == id.generation && v.state == State::Playing ? &v : nullptr;
}

// Only marks the voice; the next block fades it out. live() no longer finds it, so later volume or
// pause calls can't disturb the fade.
void Mixer::stop(VoiceId id)
{
    Guard guard(*this);
    if (Voice* v = live(*this, id))
        v->state = State::Stopping;
}

void Mixer::stop_all()
{
    Guard guard(*this);
    for (Voice& v : m_voices)
        if (v.state == State::Playing)
            v.state = State::Stopping;
}

void Mixer::set_volume(VoiceId id, float volume)
{
    Guard guard(*this);
    if (Voice* v = live(*this, id))
        v->volume = clamp_volume(volume);
}

void Mixer::set_pitch(VoiceId id, float pitch)
{
    Guard guard(*this);
    if (Voice* v = live(*this, id))
        v->pitch = clamp_pitch(pitch);
}

void Mixer::set_paused(VoiceId id, bool paused)
{
    Guard guard(*this);
    if (Voice* v = live(*this, id))
        v->paused = paused;
}

bool Mixer::is_playing(VoiceId id) const
{
    Guard guard(*this);
    return live(*this, id) != nullptr;
}

bool Mixer::is_paused(VoiceId id) const
{
    Guard guard(*this);
    const Voice* v = live(*this, id);
    return v && v->paused;
}

void Mixer::set_master_volume(float volume)
{
    Guard guard(*this);
    m_master_target = clamp_volume(volume);
}

void Mixer::mix(float* out, int frames)
{
    if (!out || frames <= 0)
        return;
    const auto n = static_cast<std::size_t>(frames);
    // Mono sum into the left slots; copied to the right at the end.
    for (std::size_t i = 0; i < 2 * n; ++i)
        out[i] = 0.0f;
    const float inv = 1.0f / static_cast<float>(frames);

    for (Voice& v : m_voices) {
        if (v.state != State::Playing && v.state != State::Stopping)
            continue;
        // Gain glides to its target over the block, so volume changes,
        // pauses and stops don't click.
        const float target = v.state == State::Stopping || v.paused ? 0.0f : v.volume;
        if (v.gain == 0.0f && target == 0.0f && v.state == State::Stopping) {
            v.state = State::Ended;
            continue;
        }
        // A silent paused voice is skipped whole, so its position holds. An unpaused voice at
        // volume 0 is still stepped and ends on time.
        if (v.gain == 0.0f && target == 0.0f && v.paused)
            continue;
        const float step = (target - v.gain) * inv;
        const auto length = static_cast<double>(v.length);
        const double rate = v.pitch;
        float g = v.gain;
        double pos = v.position;
        bool ended = false;
        for (std::size_t i = 0; i < n; ++i) {
            const auto k = static_cast<std::size_t>(pos);
            const auto frac = static_cast<float>(pos - static_cast<double>(k));
            const float a = v.data[k];
            // Past the last sample a loop blends into its first and a one-shot into silence. A
            // position of 10.25 gives data[10] plus a quarter of the way to data[11].
            const float b = k + 1 < v.length ? v.data[k + 1] : (v.loop ? v.data[0] : 0.0f);
            g += step;
            out[2 * i] += (a + (b - a) * frac) * g;
            pos += rate;
            if (pos >= length) {
                if (!v.loop) {
                    ended = true;
                    break;
                }
                // One step can pass a very short loop more than once: length 3, position 2 and
                // pitch 4 give 6, which wraps to 0.
                pos = std::fmod(pos, length);
            }
        }
        v.position = pos;
        // Stored exactly rather than as the summed g, so rounding doesn't build up and the tests
        // against 0.0f above can match.
        v.gain = target;
        if (ended || v.state == State::Stopping)
            v.state = State::Ended;
    }

    const float master_step = (m_master_target - m_master) * inv;
    float master = m_master;
    for (std::size_t i = 0; i < n; ++i) {
        master += master_step;
        // Clipping comes after the master gain: a sum of 1.6 at master 0.5 is 0.8 and passes
        // unbent.
        const float s = soft_clip(out[2 * i] * master);
        out[2 * i] = s;
        out[2 * i + 1] = s;
    }
    m_master = m_master_target;
}

void Mixer::advance(double seconds)
{
    // Written as a negation so that NaN is turned away too.
    if (!(seconds > 0.0))
        return;
    Guard guard(*this);
    const double frames = seconds * sample_rate;
    for (Voice& v : m_voices) {
        if (v.state == State::Stopping) {
            v.state = State::Ended;
            continue;
        }
        if (v.state != State::Playing)
            continue;
        // Leaves the gain where a mixed block would have left it.
        v.gain = v.paused ? 0.0f : v.volume;
        if (v.paused)
            continue;
        const auto length = static_cast<double>(v.length);
        v.position += frames * v.pitch;
        if (v.position >= length) {
            if (v.loop)
                v.position = std::fmod(v.position, length);
            else
                v.state = State::Ended;
        }
    }
    m_master = m_master_target;
}

std::vector<PlayedRecord> Mixer::take_one_shots()
{
    // mix() doesn't touch this list, so no lock is needed.
    return std::exchange(m_one_shots, {});
}

std::vector<VoiceInfo> Mixer::active_voices() const
{
    std::vector<VoiceInfo> out;
    Guard guard(*this);
    for (std::size_t i = 0; i < m_voices.size(); ++i) {
        const Voice& v = m_voices[i];
        if (v.state != State::Playing)
            continue;
        out.push_back(VoiceInfo { VoiceId { static_cast<std::uint32_t>(i), v.generation }, v.clip->name(),
            v.volume, v.pitch, v.loop, v.paused, v.one_shot });
    }
    return out;
}

} // namespace engine::audio

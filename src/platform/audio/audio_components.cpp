/*
 * Turns the play requests of AudioSource components into mixer voices, once per render pass.
 * play() and play_one_shot() only record what is wanted; AudioSystem::render() then visits each
 * active source, works out its gain and starts or adjusts its voice. Stopping goes straight to the
 * mixer through the AudioOutput that the system shares with its sources. A source receives that
 * link in its first pass.
 */
#include "platform/audio/audio_components.h"

#include <algorithm>

#include "platform/core/log.h"

namespace engine::audio {
namespace {

auto logger()
{
    return log::get("audio");
}

} // namespace

// Owned by the AudioSystem; sources hold it weakly, so one that outlives the system finds it
// expired and leaves the mixer alone. The clips stay empty until ensure_clips() fills them.
struct AudioOutput {
    Mixer* mixer;
    std::optional<ClipLibrary> clips;
};

AudioSource::AudioSource(const AudioSource& other)
    : Component(other)
    , clip(other.clip)
    , volume(other.volume)
    , pitch(other.pitch)
    , loop(other.loop)
    , playOnAwake(other.playOnAwake)
    , mute(other.mute)
    , spatial(other.spatial)
    , minDistance(other.minDistance)
    , maxDistance(other.maxDistance)
{
}

// The old voice ends now, while the new one waits for update(). Several calls in one frame
// therefore start a single voice.
void AudioSource::play()
{
    if (!is_active_and_enabled())
        return; // an inactive source stays silent, as it would on a device
    silence();
    m_play_requested = true;
}

void AudioSource::stop()
{
    // Dropping the request as well means that play() followed by stop() in the same frame makes no
    // sound.
    m_play_requested = false;
    silence();
}

void AudioSource::play_one_shot(std::string clip_name)
{
    if (is_active_and_enabled())
        m_one_shots.push_back(std::move(clip_name));
}

bool AudioSource::is_playing() const
{
    // A request not yet rendered counts as playing, so scripts see true straight after play().
    if (m_play_requested)
        return true;
    const auto out = m_output.lock();
    return out && out->mixer->is_playing(m_voice);
}

void AudioSource::silence()
{
    if (auto out = m_output.lock(); out && m_voice)
        out->mixer->stop(m_voice);
    m_voice = {};
}

void AudioSource::on_enable()
{
    if (playOnAwake)
        play();
}

void AudioSource::on_disable()
{
    stop();
    // This drops only one-shots still queued. Those already handed to the mixer are not tracked
    // here and play on.
    m_one_shots.clear();
}

void AudioSource::on_destroy()
{
    on_disable();
}

void AudioSource::reflect(ClassBuilder<AudioSource>& c)
{
    c.field("clip", &AudioSource::clip)
        .field("volume", &AudioSource::volume)
        .field("pitch", &AudioSource::pitch)
        .field("loop", &AudioSource::loop)
        .field("playOnAwake", &AudioSource::playOnAwake)
        .field("mute", &AudioSource::mute)
        .field("spatial", &AudioSource::spatial)
        .field("minDistance", &AudioSource::minDistance)
        .field("maxDistance", &AudioSource::maxDistance)
        .operation("Play", &AudioSource::play)
        .operation("Stop", &AudioSource::stop)
        .operation("PlayOneShot", &AudioSource::play_one_shot);
}

AudioSystem::AudioSystem(Mixer& mixer, std::function<ClipLibrary()> make_clips, bool advance_mixer)
    : m_mixer(mixer)
    , m_make_clips(std::move(make_clips))
    , m_advance(advance_mixer)
    , m_output(std::make_shared<AudioOutput>(AudioOutput { &mixer, std::nullopt }))
{
}

AudioSystem::~AudioSystem()
{
    // The mixer is only borrowed, so voices started here would otherwise go on after the system is
    // gone.
    m_mixer.stop_all();
}

const ClipLibrary& AudioSystem::ensure_clips()
{
    if (!m_output->clips)
        m_output->clips.emplace(m_make_clips ? m_make_clips() : ClipLibrary {});
    return *m_output->clips;
}

namespace {

template <class F> void for_each_active_source(const World& world, F&& f)
{
    world.for_each_object([&](Object& o) {
        if (!o.active_in_hierarchy())
            return;
        for (const auto& c : o.components())
            if (auto* s = dynamic_cast<AudioSource*>(c.get()); s && !c->is_destroyed() && c->enabled())
                f(*s);
    });
}

} // namespace

std::vector<PlayingSource> AudioSystem::playing(const World& world) const
{
    std::vector<PlayingSource> out;
    for_each_active_source(world, [&](AudioSource& s) {
        if (s.is_playing())
            out.push_back({ s.object().path(), s.clip, s.volume, s.pitch, s.loop });
    });
    return out;
}

void AudioSystem::render(World& world)
{
    // Advancing comes before the sources are updated, so a clip started in this pass does not lose
    // a frame's time at once.
    if (m_advance)
        m_mixer.advance(world.time().unscaled_delta);
    std::optional<Vec3> listener;
    if (auto* l = world.find_first<AudioListener>())
        listener = l->transform().position();
    for_each_active_source(world, [&](AudioSource& s) { update(s, listener); });
}

void AudioSystem::update(AudioSource& s, const std::optional<Vec3>& listener)
{
    // True for a source never seen before, and also for one whose former system has been
    // destroyed.
    if (s.m_output.expired())
        s.m_output = m_output;
    float gain = s.mute ? 0.0f : std::clamp(s.volume, 0.0f, 1.0f);
    if (s.spatial && listener) {
        const float d = glm::length(s.transform().position() - *listener);
        // With distances 5 and 60 the span is 55, so a source at 32.5 metres gets 1 - 27.5 / 55 =
        // 0.5 of its volume. The lower bound avoids a division by zero when both distances are
        // equal. Without a listener there is no fade.
        const float span = std::max(1e-3f, s.maxDistance - s.minDistance);
        gain *= std::clamp(1.0f - (d - s.minDistance) / span, 0.0f, 1.0f);
    }
    const auto clip_named = [&](const std::string& name) {
        auto c = ensure_clips().get(name);
        if (!c)
            logger()->warn("{}: AudioSource has no clip named '{}'; nothing plays", s.object().path(), name);
        return c;
    };
    if (s.m_play_requested) {
        // Cleared before the lookup, so a missing clip is warned about once per request and not
        // every frame.
        s.m_play_requested = false;
        if (auto c = clip_named(s.clip))
            s.m_voice = m_mixer.play(std::move(c), gain, s.pitch, s.loop);
    } else if (s.m_voice) {
        // Volume, mute, distance and pitch are followed while the voice plays; clip and loop are
        // read only when it starts.
        m_mixer.set_volume(s.m_voice, gain);
        m_mixer.set_pitch(s.m_voice, s.pitch);
    }
    // One-shots take the gain of this moment, without the source's pitch, and are not adjusted
    // afterwards.
    for (const auto& name : s.m_one_shots)
        if (auto c = clip_named(name))
            m_mixer.play_one_shot(std::move(c), gain);
    s.m_one_shots.clear();
}

void register_classes(Registry& r)
{
    r.add<AudioSource>("AudioSource");
    r.add<AudioListener>("AudioListener");
}

} // namespace engine::audio

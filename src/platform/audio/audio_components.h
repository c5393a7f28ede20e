// src/platform/audio/audio_components.h
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/clip_library.h"
#include "platform/audio/mixer.h"
#include "platform/core/reflection.h"
#include "platform/core/world.h"

namespace engine::automation {
class Protocol;
}

namespace engine::audio {

struct AudioOutput; // the mixer and clips an AudioSystem plays through

// Plays a clip of the ClipLibrary by name. Requests made by scripts (play,
// stop, one-shots) take effect at the AudioSystem's next pass, the same
// frame; stop and deactivation silence the voice at once.
class AudioSource final : public Component {
public:
    std::string clip;
    float volume = 1.0f; // 0..1
    float pitch = 1.0f;
    bool loop = false;
    bool playOnAwake = true; // plays each time it becomes active
    bool mute = false;
    // Distance fade from the listener: full up to minDistance metres,
    // silent from maxDistance on. Off: the same volume everywhere.
    bool spatial = false;
    float minDistance = 5.0f;
    float maxDistance = 60.0f;

    AudioSource() = default;
    // A copy is silent until played: it shares no voice with its source.
    AudioSource(const AudioSource& other);

    void play();
    void stop();
    // Plays a clip once on top of this source's own, at its volume.
    void play_one_shot(std::string clip_name);
    // From play() until the clip ends or stop().
    bool is_playing() const;

    static void reflect(ClassBuilder<AudioSource>& c);

private:
    friend class AudioSystem;
    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;
    void silence();

    std::weak_ptr<AudioOutput> m_output;
    VoiceId m_voice;
    bool m_play_requested = false;
    std::vector<std::string> m_one_shots;
};

// Where spatial sources are heard from; the first active one counts.
class AudioListener final : public Component {
public:
    static void reflect(ClassBuilder<AudioListener>&) { }
};

// One playing source, as the automation `audio` op reports it.
struct PlayingSource {
    std::string path; // object path
    std::string clip;
    float volume; // as set on the source (before mute and distance)
    float pitch;
    bool loop;
};

// Plays the active AudioSources through a Mixer (System::render phase, so
// every script request of the frame is in). Without a device the mixer is
// advanced by real frame time so clips still end when they would.
class AudioSystem final : public System {
public:
    // The clips are made by `make_clips` when first needed (ensure_clips).
    AudioSystem(Mixer& mixer, std::function<ClipLibrary()> make_clips, bool advance_mixer);
    ~AudioSystem() override;
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    // Synthesizes the clips now if not yet done (start-up, windowed).
    const ClipLibrary& ensure_clips();
    Mixer& mixer() { return m_mixer; }

    std::vector<PlayingSource> playing(const World& world) const;

    void render(World& world) override;

private:
    void update(AudioSource& s, const std::optional<Vec3>& listener);

    Mixer& m_mixer;
    std::function<ClipLibrary()> m_make_clips;
    bool m_advance;
    std::shared_ptr<AudioOutput> m_output;
};

void register_classes(Registry& r);
// The sound's automation op: audio (docs/automation.md).
void add_automation_ops(automation::Protocol& protocol, World& world);

} // namespace engine::audio

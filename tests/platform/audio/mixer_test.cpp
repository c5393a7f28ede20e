/*
 * Tests the mixer by playing signals of known shape and reading volume, time and position back
 * from the mixed samples. A constant clip turns a heard value into a gain and its length into a
 * duration; a rising ramp turns a heard value into a play position. Tables of cases cover volume,
 * pitch, gain changes and advancing without output, and single tests cover one-shots, voice ids, a
 * full mixer and the limit on loud sums. No device is opened: a test moves time itself by mixing a
 * block or calling advance.
 */
#include "platform/audio/clip_library.h"
#include "platform/audio/mixer.h"

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace engine::audio {
namespace {

std::shared_ptr<const Clip> dc(float level, std::size_t samples, std::string name = "dc")
{
    return std::make_shared<const Clip>(std::move(name), std::vector<float>(samples, level));
}

// Samples rise 0, 1/n, 2/n ...: the value heard tells the play position.
std::shared_ptr<const Clip> ramp(std::size_t samples)
{
    std::vector<float> s(samples);
    for (std::size_t i = 0; i < samples; ++i)
        s[i] = static_cast<float>(i) / static_cast<float>(samples);
    return std::make_shared<const Clip>("ramp", std::move(s));
}

// Left channel of a mixed block (both channels must agree).
std::vector<float> render(Mixer& mixer, int frames)
{
    // Filled with 99 so that a frame the mixer leaves unwritten, or adds to instead of
    // overwriting, stands out.
    std::vector<float> stereo(2 * static_cast<std::size_t>(frames), 99.0f);
    mixer.mix(stereo.data(), frames);
    std::vector<float> left(static_cast<std::size_t>(frames));
    for (std::size_t i = 0; i < left.size(); ++i) {
        EXPECT_EQ(stereo[2 * i], stereo[2 * i + 1]) << "frame " << i;
        left[i] = stereo[2 * i];
    }
    return left;
}

// Counts the frames that are not exactly zero, which gives a sound's length as long as the clip
// itself has no zero samples, as with dc(0.5f, ...).
int audible_frames(const std::vector<float>& block)
{
    int n = 0;
    for (float s : block)
        n += s != 0.0f ? 1 : 0;
    return n;
}

struct VolumeCase {
    const char* name;
    float volume;
    float heard; // from a 0.5 clip
};

class MixerVolume : public ::testing::TestWithParam<VolumeCase> { };

TEST_P(MixerVolume, ScalesTheClipAndClamps)
{
    Mixer mixer;
    // Looped so that the clip's end plays no part. The check begins with the very first frame: a
    // new voice starts at its volume and does not fade in.
    mixer.play(dc(0.5f, 4096), GetParam().volume, 1.0f, true);
    for (float s : render(mixer, 256))
        ASSERT_NEAR(s, GetParam().heard, 1e-6f);
}

// The clip's level is 0.5, so volume 3 cut to 1 is heard as 0.5 and -1 cut to 0 as silence.
INSTANTIATE_TEST_SUITE_P(Table, MixerVolume,
    ::testing::Values(VolumeCase { "full", 1.0f, 0.5f }, VolumeCase { "half", 0.5f, 0.25f },
        VolumeCase { "silent", 0.0f, 0.0f }, VolumeCase { "above_one_clamped", 3.0f, 0.5f },
        VolumeCase { "negative_clamped", -1.0f, 0.0f }, VolumeCase { "nan_is_silent", NAN, 0.0f }),
    [](const auto& row) { return std::string(row.param.name); });

struct PitchCase {
    const char* name;
    float pitch;
    int frames; // a 1000-sample clip lasts this many output frames
};

class MixerPitch : public ::testing::TestWithParam<PitchCase> { };

TEST_P(MixerPitch, PlaybackRateSetsTheDurationAndClamps)
{
    Mixer mixer;
    const VoiceId id = mixer.play(dc(0.5f, 1000), 1.0f, GetParam().pitch, false);
    // 25000 frames outlast the slowest case of 20000, so the voice must have ended by the time
    // is_playing is asked.
    EXPECT_EQ(audible_frames(render(mixer, 25000)), GetParam().frames);
    EXPECT_FALSE(mixer.is_playing(id));
}

INSTANTIATE_TEST_SUITE_P(Table, MixerPitch,
    ::testing::Values(PitchCase { "normal", 1.0f, 1000 }, PitchCase { "double_is_half_as_long", 2.0f, 500 },
        PitchCase { "half_is_twice_as_long", 0.5f, 2000 }, PitchCase { "clamped_to_four", 10.0f, 250 },
        PitchCase { "clamped_to_five_hundredths", 0.001f, 20000 }, PitchCase { "nan_is_normal", NAN, 1000 }),
    [](const auto& row) { return std::string(row.param.name); });

TEST(Mixer, PitchResamplesByLinearInterpolation)
{
    Mixer mixer;
    mixer.play(ramp(1000), 1.0f, 0.5f, false);
    const auto out = render(mixer, 8);
    // The ramp rises 0.001 per sample and half pitch moves half a sample per frame, so frame 1
    // must be 0.0005. Picking the nearest sample would give 0 or 0.001.
    for (std::size_t i = 0; i < out.size(); ++i)
        EXPECT_NEAR(out[i], 0.0005f * static_cast<float>(i), 1e-6f);
}

TEST(Mixer, LoopKeepsPlayingAcrossItsEnd)
{
    Mixer mixer;
    const VoiceId id = mixer.play(ramp(100), 0.5f, 1.0f, true);
    const auto out = render(mixer, 1000);
    EXPECT_TRUE(mixer.is_playing(id));
    // Ten times round: the ramp restarts at 0 every 100 frames.
    for (std::size_t i = 0; i < out.size(); ++i)
        ASSERT_NEAR(out[i], 0.5f * static_cast<float>(i % 100) / 100.0f, 1e-6f) << i;
}

// Changes of gain glide over one block (no click), then hold.
struct GlideCase {
    const char* name;
    // Receives the mixer as well as the voice, so that changes to the whole mixer fit the same
    // table.
    std::function<void(Mixer&, VoiceId)> change;
    float settled; // from a 0.5 clip at volume 1
    bool playing;
};

class MixerGlide : public ::testing::TestWithParam<GlideCase> { };

TEST_P(MixerGlide, GainChangesGlideThenHold)
{
    const GlideCase& c = GetParam();
    Mixer mixer;
    const VoiceId id = mixer.play(dc(0.5f, 100000), 1.0f, 1.0f, true);
    // One block at the old gain, so the change starts from a steady 0.5.
    render(mixer, 512);
    c.change(mixer, id);
    const auto glide = render(mixer, 512);
    EXPECT_NEAR(glide.front(), 0.5f, 0.01f);
    // Falling from 0.5 to 0 over 512 frames takes steps of about 0.001, while a sudden cut would
    // show as one step of 0.25 or 0.5.
    for (std::size_t i = 1; i < glide.size(); ++i)
        ASSERT_LT(std::fabs(glide[i] - glide[i - 1]), 0.01f) << i;
    for (float s : render(mixer, 512))
        ASSERT_NEAR(s, c.settled, 1e-6f);
    // Asked after the glide is over: a stopped voice has ended by then, while a paused one is just
    // as silent but still counts as playing.
    EXPECT_EQ(mixer.is_playing(id), c.playing);
}

INSTANTIATE_TEST_SUITE_P(Table, MixerGlide,
    ::testing::Values(
        GlideCase { "set_volume", [](Mixer& m, VoiceId id) { m.set_volume(id, 0.5f); }, 0.25f, true },
        GlideCase { "master_volume", [](Mixer& m, VoiceId) { m.set_master_volume(0.5f); }, 0.25f, true },
        GlideCase { "stop_silences", [](Mixer& m, VoiceId id) { m.stop(id); }, 0.0f, false },
        GlideCase { "stop_all_silences", [](Mixer& m, VoiceId) { m.stop_all(); }, 0.0f, false },
        GlideCase {
            "pause_holds_the_voice", [](Mixer& m, VoiceId id) { m.set_paused(id, true); }, 0.0f, true }),
    [](const auto& row) { return std::string(row.param.name); });

TEST(Mixer, PausedVoiceResumesWhereItWas)
{
    Mixer mixer;
    const VoiceId id = mixer.play(ramp(10000), 1.0f, 1.0f, false);
    render(mixer, 1000);
    mixer.set_paused(id, true);
    EXPECT_TRUE(mixer.is_paused(id));
    render(mixer, 1000); // fade out (still moving), then held
    render(mixer, 5000);
    mixer.set_paused(id, false);
    render(mixer, 1000); // fade in
    // Of the 8000 frames so far 3000 moved the position: 1000 played, 1000 fading out and 1000
    // fading in. The 5000 held frames add nothing, so the ramp reads 3000 / 10000 = 0.3.
    EXPECT_NEAR(render(mixer, 1).front(), 0.3f, 1e-4f);
}

TEST(Mixer, OneShotPlaysOnTopAndIsRecordedOnce)
{
    Mixer mixer;
    const VoiceId music = mixer.play(dc(0.25f, 50000, "music"), 1.0f, 1.0f, true);
    mixer.play_one_shot(dc(0.25f, 100, "tick"), 1.0f);
    // A null one-shot is neither heard nor recorded, as the count of one below confirms.
    mixer.play_one_shot(nullptr, 1.0f);
    const auto out = render(mixer, 200);
    EXPECT_NEAR(out[0], 0.5f, 1e-6f);
    EXPECT_NEAR(out[99], 0.5f, 1e-6f);
    // The tick's 100 samples cover frames 0 to 99, where 0.25 + 0.25 is heard; from frame 100 the
    // music is alone again.
    EXPECT_NEAR(out[100], 0.25f, 1e-6f);
    EXPECT_TRUE(mixer.is_playing(music));

    const auto shots = mixer.take_one_shots();
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0].clip, "tick");
    EXPECT_FLOAT_EQ(shots[0].volume, 1.0f);
    // Taking the records also clears them, so a one-shot is handed out a single time.
    EXPECT_TRUE(mixer.take_one_shots().empty());

    const auto voices = mixer.active_voices();
    // The tick ended within the mixed block, so its voice is gone, although its record could still
    // be collected afterwards.
    ASSERT_EQ(voices.size(), 1u);
    EXPECT_EQ(voices[0].clip, "music");
    EXPECT_TRUE(voices[0].loop);
    EXPECT_FALSE(voices[0].one_shot);
}

TEST(Mixer, UncollectedOneShotLogKeepsTheLatest)
{
    Mixer mixer;
    // 44 more than the log can hold, so shot0 to shot43 are pushed out and shot44 is the oldest
    // left.
    const int played = static_cast<int>(Mixer::max_one_shot_records) + 44;
    for (int i = 0; i < played; ++i)
        mixer.play_one_shot(dc(0.01f, 10, "shot" + std::to_string(i)));
    const auto shots = mixer.take_one_shots();
    ASSERT_EQ(shots.size(), Mixer::max_one_shot_records);
    EXPECT_EQ(shots.front().clip, "shot44");
    EXPECT_EQ(shots.back().clip, "shot" + std::to_string(played - 1));
}

TEST(Mixer, ActiveVoicesReportClampedSettings)
{
    Mixer mixer;
    const VoiceId id = mixer.play(dc(0.1f, 1000, "engine"), 0.7f, 1.0f, true);
    mixer.set_pitch(id, 9.0f);
    mixer.set_volume(id, -2.0f);
    mixer.play_one_shot(dc(0.1f, 1000, "crash"), 2.0f);
    // Nothing has been mixed yet: settings are reported as soon as they are made, and after
    // clamping. A volume of -2 reads 0, and the voice stays in the list though it is silent.
    const auto voices = mixer.active_voices();
    ASSERT_EQ(voices.size(), 2u);
    EXPECT_EQ(voices[0].id, id);
    EXPECT_FLOAT_EQ(voices[0].pitch, Mixer::max_pitch);
    EXPECT_FLOAT_EQ(voices[0].volume, 0.0f);
    EXPECT_EQ(voices[1].clip, "crash");
    EXPECT_FLOAT_EQ(voices[1].volume, 1.0f);
    EXPECT_TRUE(voices[1].one_shot);
    EXPECT_FALSE(voices[1].loop);
}

TEST(Mixer, EndedVoicesFreeTheirSlotsAndOldIdsMatchNothing)
{
    Mixer mixer;
    const auto clip = dc(0.01f, 100);
    std::vector<VoiceId> first;
    // The clips are not one-shots, so a full mixer has nothing it may replace and must turn the
    // next play down with an id that tests false.
    for (int i = 0; i < Mixer::max_voices; ++i)
        first.push_back(mixer.play(clip));
    EXPECT_FALSE(mixer.play(clip)) << "a full mixer with no one-shot to replace refuses";
    // 200 frames outlast the 100 samples, so the voices end and their slots become free.
    render(mixer, 200);
    for (VoiceId id : first)
        EXPECT_FALSE(mixer.is_playing(id));

    std::vector<VoiceId> second;
    // Filling the mixer to the brim reuses the slots of the first round, so a slot number alone
    // could not tell an old id from a new one. Looping keeps the new voices from ending by
    // themselves before the check.
    for (int i = 0; i < Mixer::max_voices; ++i) {
        second.push_back(mixer.play(clip, 1.0f, 1.0f, true));
        ASSERT_TRUE(second.back());
    }
    // Stale ids from the same slots must not reach the new voices.
    for (VoiceId id : first)
        mixer.stop(id);
    for (VoiceId id : second)
        EXPECT_TRUE(mixer.is_playing(id));
}

TEST(Mixer, FullMixerReplacesTheOldestOneShot)
{
    Mixer mixer;
    // Here the voices are one-shots, so the mixer may give one up for the looping clip. The number
    // of voices stays at the maximum and shot0, started first, is the one missing.
    for (int i = 0; i < Mixer::max_voices; ++i)
        mixer.play_one_shot(dc(0.01f, 1000, "shot" + std::to_string(i)));
    const VoiceId id = mixer.play(dc(0.01f, 1000, "engine"), 1.0f, 1.0f, true);
    ASSERT_TRUE(id);
    const auto voices = mixer.active_voices();
    ASSERT_EQ(voices.size(), static_cast<std::size_t>(Mixer::max_voices));
    for (const auto& v : voices)
        EXPECT_NE(v.clip, "shot0");
}

struct AdvanceCase {
    const char* name;
    float pitch;
    bool loop, paused;
    double seconds; // the clip lasts one second
    bool playing;
};

class MixerAdvance : public ::testing::TestWithParam<AdvanceCase> { };

TEST_P(MixerAdvance, EndsVoicesAsIfMixed)
{
    const AdvanceCase& c = GetParam();
    Mixer mixer;
    // 44100 samples last one second at pitch 1. At pitch 2 they last half a second, so 0.55 s is
    // already past the end.
    const VoiceId id = mixer.play(dc(0.5f, 44100), 1.0f, c.pitch, c.loop);
    mixer.set_paused(id, c.paused);
    // Time passes without output being mixed, yet voices must end just as they would in a mix:
    // loops and paused voices outlast even 100 seconds.
    mixer.advance(c.seconds);
    EXPECT_EQ(mixer.is_playing(id), c.playing);
}

INSTANTIATE_TEST_SUITE_P(Table, MixerAdvance,
    ::testing::Values(AdvanceCase { "before_the_end", 1.0f, false, false, 0.9, true },
        AdvanceCase { "past_the_end", 1.0f, false, false, 1.1, false },
        AdvanceCase { "double_pitch_ends_at_half", 2.0f, false, false, 0.55, false },
        AdvanceCase { "loop_goes_on", 1.0f, true, false, 100.0, true },
        AdvanceCase { "paused_stays", 1.0f, false, true, 100.0, true }),
    [](const auto& row) { return std::string(row.param.name); });

TEST(Mixer, AdvanceMovesThePlayPositionAndCompletesStops)
{
    Mixer mixer;
    const VoiceId loop = mixer.play(ramp(44100), 1.0f, 1.0f, true);
    mixer.advance(2.25); // twice round, then a quarter
    // 2.25 s are 99225 samples; less two rounds of 44100 that leaves 11025, a quarter of the ramp.
    EXPECT_NEAR(render(mixer, 1).front(), 0.25f, 1e-4f);

    mixer.stop(loop);
    // A stop takes effect through a short fade, and advancing 441 frames is enough to finish it
    // and remove the voice.
    mixer.advance(0.01);
    EXPECT_TRUE(mixer.active_voices().empty());
    for (float s : render(mixer, 64))
        EXPECT_EQ(s, 0.0f);
}

TEST(Mixer, ManyLoudVoicesStayWithinFullScale)
{
    Mixer mixer;
    const ClipLibrary lib = [] {
        ClipLibrary l;
        // A full-scale square wave, 220 samples at 1 and 221 at -1, is about the loudest input a
        // clip allows.
        l.add(std::make_shared<const Clip>("square", [] {
            std::vector<float> s(441);
            for (std::size_t i = 0; i < s.size(); ++i)
                s[i] = i < s.size() / 2 ? 1.0f : -1.0f;
            return s;
        }()));
        return l;
    }();
    // Slightly different pitches make the waves drift against one another, so over the eight
    // blocks the sum passes through many levels and does not repeat one pattern.
    for (int i = 0; i < Mixer::max_voices; ++i)
        mixer.play(lib.get("square"), 1.0f, 1.0f + 0.01f * static_cast<float>(i), true);
    float peak = 0.0f;
    for (int block = 0; block < 8; ++block)
        for (float s : render(mixer, 1024)) {
            ASSERT_TRUE(std::isfinite(s));
            peak = std::max(peak, std::fabs(s));
        }
    EXPECT_LT(peak, 1.0f);
    EXPECT_GT(peak, 0.95f) << "loud sums are limited, not scaled down to a whisper";

    // Quiet material passes untouched.
    Mixer quiet;
    // At 0.3 a single voice must come out unchanged, so the limiting of loud sums must not colour
    // ordinary levels.
    quiet.play(dc(0.3f, 1000));
    EXPECT_FLOAT_EQ(render(quiet, 1).front(), 0.3f);
}

TEST(Mixer, EmptyClipsGiveNoVoice)
{
    Mixer mixer;
    // A null clip and one without samples both give an id that tests false, like a default
    // VoiceId, and asking whether that default id is playing gives false.
    EXPECT_FALSE(mixer.play(nullptr));
    EXPECT_FALSE(mixer.play(std::make_shared<const Clip>("empty", std::vector<float> {})));
    EXPECT_TRUE(mixer.active_voices().empty());
    EXPECT_FALSE(mixer.is_playing(VoiceId {}));
}

} // namespace
} // namespace engine::audio

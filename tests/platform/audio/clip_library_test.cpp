/*
 * Tests the synthesized sounds by measuring their samples, and the library and clip types with
 * small hand-made data. One library is built for the suite and shared by its tests, which fetch
 * clips by name. Two name lists decide the treatment: loops are measured across the seam where the
 * end meets the start, the remaining clips at their silent ends. The voices go through a pitch
 * detector, and a second synthesis is compared with the first sample by sample.
 */
#include "platform/audio/clip_library.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace engine::audio {
namespace {

// Synthesized once for the whole suite: it is the expensive part.
class ClipLibraryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { library = std::make_unique<ClipLibrary>(ClipLibrary::synthesize()); }
    static void TearDownTestSuite() { library.reset(); }
    static const Clip& clip(const std::string& name)
    {
        const Clip* c = library->find(name);
        EXPECT_NE(c, nullptr) << name;
        static const Clip empty("", {});
        return c ? *c : empty;
    }

    static inline std::unique_ptr<ClipLibrary> library;
};

// Kept in alphabetical order, because the whole list is compared with names(). A new clip must be
// added here, and to loops as well if it repeats; otherwise it is tested as a one-shot.
const std::vector<std::string> all_names { "click", "crash", "engine", "explosion", "music_1", "music_2",
    "music_3", "music_4", "opponent_search", "selected", "siren", "voice_female", "voice_male" };
const std::vector<std::string> loops { "engine", "music_1", "music_2", "music_3", "music_4",
    "opponent_search", "siren" };

bool is_loop(const std::string& name)
{
    return std::find(loops.begin(), loops.end(), name) != loops.end();
}

TEST_F(ClipLibraryTest, EveryClipIsAudibleFiniteAndWithinFullScale)
{
    EXPECT_EQ(library->names(), all_names);
    for (const auto& name : all_names) {
        SCOPED_TRACE(name);
        const Clip& c = clip(name);
        EXPECT_EQ(c.name(), name);
        ASSERT_GT(c.size(), 0u);
        double energy = 0.0;
        float peak = 0.0f;
        // Tracked apart from the peak, since std::max keeps the old value when compared with NaN
        // and the peak alone would not show it.
        bool finite = true;
        for (float s : c.samples()) {
            finite = finite && std::isfinite(s);
            peak = std::max(peak, std::fabs(s));
            energy += static_cast<double>(s) * s;
        }
        EXPECT_TRUE(finite);
        EXPECT_LE(peak, 1.0f);
        // The root mean square over the whole clip, so a single loud sample in a long silence does
        // not pass as audible.
        EXPECT_GT(std::sqrt(energy / static_cast<double>(c.size())), 0.01);
    }
}

// A loop's last sample leads into its first: the step across the seam must
// look like any other step near it, not like a click.
TEST_F(ClipLibraryTest, LoopsAreSeamless)
{
    for (const auto& name : loops) {
        SCOPED_TRACE(name);
        const auto s = clip(name).samples();
        // Enough samples for the 64 at either end to be separate stretches.
        ASSERT_GT(s.size(), 200u);
        float near = 0.0f;
        // Finds the largest step between neighbours close to both ends, as the measure of what is
        // normal for this sound.
        for (std::size_t i = 1; i < 64; ++i) {
            near = std::max(near, std::fabs(s[i] - s[i - 1]));
            near = std::max(near, std::fabs(s[s.size() - i] - s[s.size() - i - 1]));
        }
        const float seam = std::fabs(s.front() - s.back());
        EXPECT_LT(seam, 0.05f);
        // The seam may be twice the largest step nearby: with 0.01 there, up to 0.0201. The small
        // addition leaves room where the sound is almost flat and near is close to 0.
        EXPECT_LE(seam, 2.0f * near + 1e-4f);
    }
}

// One-shots start and end at rest, or they click when played.
TEST_F(ClipLibraryTest, OneShotsStartAndEndSilent)
{
    for (const auto& name : all_names) {
        if (is_loop(name))
            continue;
        SCOPED_TRACE(name);
        const auto s = clip(name).samples();
        EXPECT_LT(std::fabs(s.front()), 0.01f);
        EXPECT_LT(std::fabs(s.back()), 0.01f);
    }
}

TEST_F(ClipLibraryTest, MusicLoopsLastEightToSixteenSecondsAndDiffer)
{
    for (int i = 1; i <= 4; ++i) {
        const Clip& c = clip("music_" + std::to_string(i));
        EXPECT_GE(c.duration(), 8.0) << c.name();
        EXPECT_LE(c.duration(), 16.0) << c.name();
        // Comparing with the lower numbers alone covers the six pairs once each. The four-iterator
        // form of std::equal also copes with clips of different lengths.
        for (int j = 1; j < i; ++j) {
            const Clip& other = clip("music_" + std::to_string(j));
            EXPECT_FALSE(std::equal(
                c.samples().begin(), c.samples().end(), other.samples().begin(), other.samples().end()))
                << c.name() << " vs " << other.name();
        }
    }
}

// Strongest autocorrelation lag in the speaking range, read in the middle of
// the phrase (a stressed vowel).
double pitch_hz(std::span<const float> s)
{
    const std::size_t window = 2048;
    // The window is centred, and the lagged copy reads up to 630 samples past it, so a clip needs
    // some 3300 samples. The voices, longer than half a second, have far more.
    const std::size_t start = s.size() / 2 - window / 2;
    // A lag is a period in samples: 44100 / 400 gives 110 and 44100 / 70 gives 630, so higher or
    // lower pitches are not looked for.
    const int min_lag = Clip::sample_rate / 400, max_lag = Clip::sample_rate / 70;
    int best = min_lag;
    double best_r = -1.0;
    for (int lag = min_lag; lag <= max_lag; ++lag) {
        double r = 0.0, e0 = 0.0, e1 = 0.0;
        for (std::size_t i = 0; i < window; ++i) {
            const double a = s[start + i], b = s[start + i + static_cast<std::size_t>(lag)];
            r += a * b;
            e0 += a * a;
            e1 += b * b;
        }
        // Divided by the energy of both stretches, so that a lag does not win just because the
        // sound is louder there. The tiny addition prevents a division by zero in silence.
        r /= std::sqrt(e0 * e1) + 1e-12;
        // Strictly greater, so the shortest lag wins a tie. Multiples of the period match about as
        // well, and taking one would read the pitch an octave or more too low.
        if (r > best_r) {
            best_r = r;
            best = lag;
        }
    }
    // The best lag turned back into a frequency: 210 samples make 210 Hz.
    return Clip::sample_rate / static_cast<double>(best);
}

TEST_F(ClipLibraryTest, VoicesAreVoicedAtTheirSpeakersPitch)
{
    const double female = pitch_hz(clip("voice_female").samples());
    const double male = pitch_hz(clip("voice_male").samples());
    // The two ranges do not overlap, so swapped voices would fail.
    EXPECT_GT(female, 180.0);
    EXPECT_LT(female, 320.0);
    EXPECT_GT(male, 85.0);
    EXPECT_LT(male, 160.0);
    for (const char* name : { "voice_female", "voice_male" }) {
        const double seconds = clip(name).duration();
        EXPECT_GT(seconds, 0.5) << name; // room for two or three syllables
        EXPECT_LT(seconds, 2.0) << name;
    }
}

TEST_F(ClipLibraryTest, SynthesisIsDeterministic)
{
    const ClipLibrary again = ClipLibrary::synthesize();
    for (const auto& name : all_names) {
        const auto a = clip(name).samples();
        const auto b = again.find(name)->samples();
        // Exact equality, not nearness: randomness seeded differently in each run would show up
        // here.
        EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end())) << name;
    }
}

TEST(ClipLibrary, LooksUpByNameAndReplacesOnAdd)
{
    ClipLibrary lib;
    EXPECT_EQ(lib.find("beep"), nullptr);
    EXPECT_EQ(lib.get("beep"), nullptr);
    lib.add(std::make_shared<const Clip>("beep", std::vector<float>(10, 0.1f)));
    lib.add(std::make_shared<const Clip>("beep", std::vector<float>(20, 0.1f)));
    // A null clip is ignored: the list of names below still holds just "beep".
    lib.add(nullptr);
    ASSERT_NE(lib.find("beep"), nullptr);
    EXPECT_EQ(lib.find("beep")->size(), 20u);
    // The two lookups differ in ownership: get returns a shared pointer, find a plain one, and
    // both lead to the same clip.
    EXPECT_EQ(lib.get("beep").get(), lib.find("beep"));
    EXPECT_EQ(lib.names(), std::vector<std::string> { "beep" });
}

TEST(Clip, KeepsSamplesFiniteAndWithinFullScale)
{
    const Clip c("odd", { 0.5f, 2.0f, -3.0f, NAN, INFINITY, -0.25f });
    // Finite values beyond full scale are cut to 1 or -1, but infinity becomes 0 like NaN, not
    // full scale. Bad samples are replaced and not removed, so the duration still counts six.
    const std::vector<float> want { 0.5f, 1.0f, -1.0f, 0.0f, 0.0f, -0.25f };
    EXPECT_TRUE(std::equal(c.samples().begin(), c.samples().end(), want.begin(), want.end()));
    EXPECT_NEAR(c.duration(), 6.0 / 44100.0, 1e-12);
}

} // namespace
} // namespace engine::audio

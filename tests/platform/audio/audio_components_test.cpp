// Audio sources in a scene, played through a mixer without a device.
#include <gtest/gtest.h>

#include "platform/audio/audio_components.h"

namespace {

using namespace engine;
using namespace engine::audio;

// Handed to AudioSystem as a function, not as a finished library. The clips hold a constant level,
// as these tests look at lengths and voices, not at sound.
ClipLibrary small_library()
{
    ClipLibrary lib;
    lib.add(std::make_shared<const Clip>("beep", std::vector<float>(Clip::sample_rate / 2, 0.1f))); // 0.5 s
    lib.add(std::make_shared<const Clip>("hum", std::vector<float>(Clip::sample_rate, 0.1f)));
    return lib;
}

struct AudioComponentsTest : ::testing::Test {
    static void SetUpTestSuite()
    {
        static const bool once = (register_classes(registry()), true);
        (void)once;
    }
    AudioComponentsTest() { world.add_system(system); }

    // The object is kept inactive while the fields are filled in, so that the activation which
    // sets off playOnAwake finds the clip name already there.
    AudioSource& source(const char* name, const char* clip, bool play_on_awake = false)
    {
        Object& o = world.create_object(name);
        o.set_active(false);
        auto& s = o.add_component<AudioSource>();
        s.clip = clip;
        s.playOnAwake = play_on_awake;
        o.set_active(true);
        return s;
    }

    // Declared before the system that is built on it, so it exists first and is destroyed last.
    Mixer mixer;
    World world;
    AudioSystem system { mixer, small_library, true };
};

TEST_F(AudioComponentsTest, PlayOnAwakeLoopsUntilDeactivatedAndOneShotsEnd)
{
    auto& hum = source("Engine", "hum", true);
    // Set after the object became active but before the first frame; the sound must still be
    // reported as looping.
    hum.loop = true;
    auto& beep = source("Horn", "beep");
    beep.play();
    world.frame(0.1);
    auto playing = system.playing(world);
    ASSERT_EQ(playing.size(), 2u);
    EXPECT_EQ(playing[0].path, "Engine");
    EXPECT_TRUE(playing[0].loop);
    EXPECT_EQ(mixer.active_voices().size(), 2u);

    for (int i = 0; i < 10; ++i) // one second: the beep is over, the loop goes on
        world.frame(0.1);
    EXPECT_FALSE(beep.is_playing());
    EXPECT_TRUE(hum.is_playing());

    hum.object().set_active(false);
    // The source reports the stop at once, before another frame; the mixer's voices are looked at
    // after the next frame.
    EXPECT_FALSE(hum.is_playing());
    world.frame(0.1);
    EXPECT_TRUE(system.playing(world).empty());
    EXPECT_TRUE(mixer.active_voices().empty());
}

TEST_F(AudioComponentsTest, VolumeMuteDistanceAndOneShots)
{
    struct Case {
        const char* what;
        float volume;
        bool mute;
        bool spatial;
        float distance;
        float expected;
    };
    // The plain source is 100 away and keeps its 0.6, since distance counts for spatial sources
    // alone. For those the volume is full within the minimum distance, 0 beyond the maximum, and
    // 0.5 at 32.5, halfway between.
    const Case cases[] = {
        { "plain", 0.6f, false, false, 100, 0.6f },
        { "muted", 0.6f, true, false, 0, 0.0f },
        { "spatial, within min distance", 1.0f, false, true, 2, 1.0f },
        { "spatial, halfway", 1.0f, false, true, 32.5f, 0.5f },
        { "spatial, beyond max", 1.0f, false, true, 80, 0.0f },
    };
    Object& ear = world.create_object("Ear");
    ear.add_component<AudioListener>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto& s = source("S", "hum");
        s.volume = c.volume;
        s.mute = c.mute;
        s.spatial = c.spatial;
        s.transform().local_position = { c.distance, 0, 0 };
        s.play();
        world.frame(0.01);
        const auto voices = mixer.active_voices();
        // Even at volume 0, when muted or too far away, the source keeps its voice: silence is a
        // matter of volume, not of stopping.
        ASSERT_EQ(voices.size(), 1u);
        EXPECT_NEAR(voices[0].volume, c.expected, 1e-3f);
        // Stopped, destroyed and given a frame, so that the next case again finds exactly one
        // voice in the mixer.
        s.stop();
        world.destroy(s.object());
        world.frame(0.01);
    }

    auto& horn = source("Horn", "hum");
    horn.volume = 0.5f;
    // The one-shot takes over its source's volume, so 0.5 is what the mixer records.
    horn.play_one_shot("beep");
    horn.play_one_shot("no_such_clip"); // logged, nothing plays
    world.frame(0.01);
    const auto shots = mixer.take_one_shots();
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0].clip, "beep");
    EXPECT_FLOAT_EQ(shots[0].volume, 0.5f);
    EXPECT_FALSE(horn.is_playing()); // a one-shot is not the source's own clip
}

TEST_F(AudioComponentsTest, UnknownClipAndInactiveSourcesStaySilent)
{
    auto& bad = source("Bad", "missing");
    bad.play();
    auto& off = source("Off", "hum");
    off.object().set_active(false);
    // Asking an inactive source to play must have no effect, just as with a clip name that the
    // library lacks.
    off.play();
    world.frame(0.1);
    EXPECT_FALSE(bad.is_playing());
    EXPECT_FALSE(off.is_playing());
    EXPECT_TRUE(mixer.active_voices().empty());
}

TEST_F(AudioComponentsTest, SourcesOutliveTheirSystemSafely)
{
    // Held by pointer so that the world can outlast the block below and be destroyed at a chosen
    // moment.
    auto world2 = std::make_unique<World>();
    {
        // A second system on the fixture's mixer, which lives on after this one is gone.
        AudioSystem sys(mixer, small_library, true);
        world2->add_system(sys);
        Object& o = world2->create_object("Late");
        auto& s = o.add_component<AudioSource>();
        s.clip = "hum";
        s.play();
        world2->frame(0.1);
        EXPECT_TRUE(s.is_playing());
    }
    // The system is gone; unloading the scene stops the source without touching it.
    world2.reset();
    // Getting here is the test: destroying a world whose source was still playing must not reach
    // into the destroyed system.
    SUCCEED();
}

} // namespace

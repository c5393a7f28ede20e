#include "platform/audio/audio_device.h"

#include <cstdlib>
#include <memory>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace engine::audio {
namespace {

using ::testing::HasSubstr;

// CI and headless runs have no sound output: open must say so, and the mixer
// must keep working on its own.
TEST(AudioDevice, DummyDriverIsAClearErrorAndTheMixerRunsAlone)
{
    ASSERT_EQ(setenv("SDL_AUDIODRIVER", "dummy", 1), 0);
    Mixer mixer;
    auto device = AudioDevice::open(mixer);
    ASSERT_FALSE(device);
    EXPECT_THAT(device.error().message, HasSubstr("running without sound"));

    const VoiceId id = mixer.play(std::make_shared<const Clip>("beep", std::vector<float>(100, 0.5f)));
    EXPECT_TRUE(mixer.is_playing(id));
    mixer.advance(1.0);
    EXPECT_FALSE(mixer.is_playing(id));
}

} // namespace
} // namespace engine::audio

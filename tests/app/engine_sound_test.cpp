// The bus's engine hum follows its revs, through the real executable.
#include <regex>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "game_process.h"

namespace {

// The engine source's pitch and volume from an `audio` answer.
std::pair<double, double> engine_of(const std::string& audio)
{
    // The answer gives volume before pitch, so group 1 is the volume and group 2 the pitch; the
    // return swaps them into the pair's pitch-first order.
    static const std::regex re(R"re("clip":"engine","volume":([0-9.e-]+),"pitch":([0-9.e-]+))re");
    std::smatch m;
    // With no engine source listed both values are -1, which the test's check for a pitch above 0
    // turns into a clear failure.
    if (!std::regex_search(audio, m, re))
        return { -1, -1 };
    return { std::stod(m[2]), std::stod(m[1]) };
}

} // namespace

TEST(EngineSound, PitchAndVolumeRiseWithTheThrottleAndFollowTheSoundSetting)
{
    GameProcess game({ "--no-ads" });
    game.request(R"({"op":"store_set","key":"mode","type":"int","value":1})");
    game.request(R"({"op":"store_set","key":"level_no","type":"int","value":1})");
    game.request(R"({"op":"load","name":"DrivingAcademy"})");
    game.request(R"({"op":"step","frames":60})");
    const auto [idle_pitch, idle_volume] = engine_of(game.request(R"({"op":"audio"})"));
    ASSERT_GT(idle_pitch, 0) << "no engine source playing";
    game.request(R"({"op":"drive","throttle":1})");
    game.request(R"({"op":"step","frames":240})");
    const auto [pitch, volume] = engine_of(game.request(R"({"op":"audio"})"));
    EXPECT_GT(pitch, idle_pitch + 0.1);
    EXPECT_GT(volume, idle_volume);
    game.request(R"({"op":"store_set","key":"Sound","type":"float","value":0})");
    // One frame must be enough for the new setting to reach the source. The exact compare with 0.0
    // also fails if the source has vanished, since that reads as -1.
    game.request(R"({"op":"step","frames":1})");
    EXPECT_EQ(engine_of(game.request(R"({"op":"audio"})")).second, 0.0);
}

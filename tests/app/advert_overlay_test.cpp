// The advert card on screen, driven through the real executable: a tap on
// its button skips a rewarded advert before its countdown ends and closes it
// as watched after; while it is up, taps never reach the game.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "game_process.h"

using ::testing::HasSubstr;

// The card's button sits at the lower right of the centred card.
constexpr const char* kTapButton = R"({"op":"tap","x":1000,"y":548})";

TEST(AdvertOverlay, TheButtonSkipsOrClosesTheRewardedAdvert)
{
    GameProcess game({ "--scene", "sample" });
    game.request(R"({"op":"ad_show","kind":"rewarded"})");
    game.request(R"({"op":"step","frames":30})");
    EXPECT_THAT(game.request(kTapButton), HasSubstr(R"("clicked":true)"));
    game.request(R"({"op":"ad_show","kind":"rewarded"})");
    game.request(R"({"op":"step","frames":330})"); // past the 5 s countdown
    EXPECT_THAT(game.request(kTapButton), HasSubstr(R"("clicked":true)"));
    EXPECT_THAT(game.request(R"({"op":"ads"})"), HasSubstr(R"("end":"skipped"},{"kind":"rewarded")"));
    EXPECT_THAT(game.request(R"({"op":"ads"})"), HasSubstr(R"("end":"watched")"));
}

TEST(AdvertOverlay, TapsLandOnTheCardWhileItIsUp)
{
    GameProcess game({ "--scene", "sample" });
    game.request(R"({"op":"ad_show","kind":"interstitial"})");
    // Anywhere else on screen: the card takes it, nothing is pressed.
    EXPECT_THAT(game.request(R"({"op":"tap","x":20,"y":700})"),
        HasSubstr(R"("hit":"advert overlay","clicked":false)"));
    // Before the minimum show time the close button is not there yet.
    EXPECT_THAT(game.request(kTapButton), HasSubstr(R"("clicked":false)"));
    game.request(R"({"op":"step","frames":200})");
    EXPECT_THAT(game.request(kTapButton), HasSubstr(R"("clicked":true)"));
    EXPECT_THAT(game.request(R"({"op":"ads"})"), HasSubstr(R"("end":"closed")"));
}

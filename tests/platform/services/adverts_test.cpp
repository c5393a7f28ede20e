/*
 * Drives Adverts with simulated frames and checks which requests are shown, when an advert may end
 * and who hears about a reward. Time advances through step, which calls update with a sixtieth of
 * a second, so cases are written as frame counts and nothing waits. One table pairs request frames
 * with expected pacing outcomes; another gives the moment and the way a rewarded advert is ended,
 * and two tests share it. Rewards are delivered from update, so a test must step once more after
 * finish or close before it counts them.
 */
#include "platform/services/adverts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine::services {
namespace {

constexpr double frame = 1.0 / 60.0;

// Many small updates instead of one large one, so that rounding builds up as it does over real
// frames. A count of zero does nothing.
void step(Adverts& ads, int frames)
{
    for (int i = 0; i < frames; ++i)
        ads.update(frame);
}

struct PacingCase {
    const char* name;
    double pacing_s;
    // Must not decrease, because the test steps by the difference to the previous request.
    std::vector<int> request_frames; // absolute frame of each request
    std::vector<AdOutcome> outcomes;

    // GoogleTest finds this by argument-dependent lookup and prints the case name in failures
    // instead of the raw bytes.
    friend void PrintTo(const PacingCase& c, std::ostream* os) { *os << c.name; }
};

class PacingTest : public ::testing::TestWithParam<PacingCase> { };

TEST_P(PacingTest, InterstitialsArePacedInRealTime)
{
    const auto& c = GetParam();
    // No minimum show time, so each shown advert can close at once and only
    // pacing decides.
    Adverts ads({ c.pacing_s, 0.0, 5.0 });
    int now = 0;
    for (const int at : c.request_frames) {
        // Turns absolute frames into steps: 0, 1200, 1860 advances by 0, 1200 and then 660 frames.
        step(ads, at - now);
        now = at;
        ads.request_interstitial();
        // Clears the screen so the next request cannot be refused as busy. After a paced request
        // nothing is on show and the call has no effect.
        ads.close();
    }
    std::vector<AdOutcome> got;
    for (const auto& r : ads.requests()) {
        EXPECT_EQ(r.kind, AdKind::interstitial);
        got.push_back(r.outcome);
    }
    EXPECT_EQ(got, c.outcomes);
}

constexpr auto shown = AdOutcome::shown;
constexpr auto paced = AdOutcome::skipped_pacing;

// Divide frames by 60 for seconds: 600 is 10 s into a 30 s interval, 1799 is one frame short of
// it. In the restart case, frame 1860 is 31 s after the shown advert but only 11 s after the
// skipped one, so it is shown only if the skip left the interval alone.
INSTANTIATE_TEST_SUITE_P(Table, PacingTest,
    ::testing::Values(PacingCase { "first_is_shown", 30.0, { 0 }, { shown } },
        PacingCase { "inside_interval_skipped", 30.0, { 0, 600 }, { shown, paced } },
        // 1800 summed frames of 1/60 s fall just short of 30.0 in floating point.
        PacingCase { "exactly_at_interval_after_frames", 30.0, { 0, 1800 }, { shown, shown } },
        PacingCase { "one_frame_early_skipped", 30.0, { 0, 1799 }, { shown, paced } },
        PacingCase {
            "skipped_request_does_not_restart_interval", 30.0, { 0, 1200, 1860 }, { shown, paced, shown } },
        PacingCase { "setting_is_honoured", 60.0, { 0, 2700, 3600 }, { shown, paced, shown } },
        PacingCase { "zero_pacing_never_skips", 0.0, { 0, 0, 0 }, { shown, shown, shown } }),
    [](const auto& row) { return std::string(row.param.name); });

TEST(Adverts, OneFullScreenAdvertAtATimeAndTheBannerIsIndependent)
{
    Adverts ads;
    ads.show_banner();
    ads.show_rewarded();
    ads.request_interstitial();
    ads.request_app_open();
    ads.show_rewarded();
    // Hiding is logged as a request of its own, so the six calls give six entries.
    ads.hide_banner();

    const std::vector<std::pair<AdKind, AdOutcome>> want = { { AdKind::banner, AdOutcome::shown },
        { AdKind::rewarded, AdOutcome::shown }, { AdKind::interstitial, AdOutcome::skipped_busy },
        { AdKind::app_open, AdOutcome::skipped_busy }, { AdKind::rewarded, AdOutcome::skipped_busy },
        { AdKind::banner, AdOutcome::hidden } };
    std::vector<std::pair<AdKind, AdOutcome>> got;
    for (const auto& r : ads.requests())
        got.emplace_back(r.kind, r.outcome);
    EXPECT_EQ(got, want);
    EXPECT_FALSE(ads.banner_shown());
    ASSERT_TRUE(ads.current());
    EXPECT_EQ(ads.current()->kind, AdKind::rewarded);

    // A busy-skipped interstitial does not count for pacing.
    ads.finish(false);
    // The rewarded advert that was just on show does not hold this interstitial back either.
    ads.request_interstitial();
    EXPECT_EQ(ads.requests().back().outcome, AdOutcome::shown);
}

TEST(Adverts, FullScreenAdvertClosesOnlyAfterItsMinimumTime)
{
    Adverts ads;
    ads.request_app_open();
    // 179 frames are one short of the 3 s minimum, which leaves a sixtieth of a second.
    step(ads, 179);
    ASSERT_TRUE(ads.current());
    EXPECT_FALSE(ads.current()->can_close);
    EXPECT_NEAR(ads.current()->seconds_left, 1.0 / 60.0, 1e-9);
    EXPECT_FALSE(ads.close());

    step(ads, 1);
    EXPECT_TRUE(ads.current()->can_close);
    // The refused call must leave the advert on show, or the close below would have nothing to
    // end.
    EXPECT_FALSE(ads.finish(true)); // finish ends rewarded adverts only
    EXPECT_TRUE(ads.close());
    EXPECT_FALSE(ads.current());
    EXPECT_EQ(ads.requests().back().end, AdEnd::closed);
    EXPECT_FALSE(ads.close());
}

enum class Ending { finish_watched, finish_skipped, close };

struct RewardCase {
    const char* name;
    int frames_on_show; // before it is ended
    Ending ending;
    // Whether the finish or close call is accepted; when it is not, end stays on_show.
    bool ended;
    AdEnd end;
    int rewards;

    friend void PrintTo(const RewardCase& c, std::ostream* os) { *os << c.name; }
};

class RewardTest : public ::testing::TestWithParam<RewardCase> { };

TEST_P(RewardTest, RewardOncePerWatchedAdvertDeliveredFromUpdate)
{
    const auto& c = GetParam();
    Adverts ads; // 3 s minimum, 5 s countdown
    int rewards = 0;
    ads.set_rewarded_callback([&] { ++rewards; });
    ads.show_rewarded();
    step(ads, c.frames_on_show);

    bool ended = false;
    switch (c.ending) {
    case Ending::finish_watched:
        ended = ads.finish(true);
        break;
    case Ending::finish_skipped:
        ended = ads.finish(false);
        break;
    case Ending::close:
        ended = ads.close();
        break;
    }
    EXPECT_EQ(ended, c.ended);
    EXPECT_EQ(ads.current().has_value(), !c.ended);
    EXPECT_EQ(ads.requests().back().end, c.end);
    EXPECT_EQ(rewards, 0) << "never from inside the caller of finish or close";
    // A single update is enough to deliver a pending reward.
    step(ads, 1);
    EXPECT_EQ(rewards, c.rewards);
    // In the refused case the advert is still up and runs past its 5 s countdown here; time
    // running out earns nothing until the advert is ended.
    step(ads, 600);
    EXPECT_EQ(rewards, c.rewards) << "once only";
}

TEST_P(RewardTest, ARequestsOwnListenerHearsHowItEndedOnceInsteadOfTheSharedCallback)
{
    const auto& c = GetParam();
    Adverts ads;
    int shared = 0;
    std::vector<bool> heard;
    ads.set_rewarded_callback([&] { ++shared; });
    ASSERT_TRUE(ads.show_rewarded([&](bool watched) { heard.push_back(watched); }));
    // The first advert is still on show, so this request returns false and its listener is
    // dropped.
    EXPECT_FALSE(
        ads.show_rewarded([&](bool) { ADD_FAILURE() << "a request that was not shown is never heard"; }));
    step(ads, c.frames_on_show);
    if (c.ending == Ending::close)
        ads.close();
    else
        ads.finish(c.ending == Ending::finish_watched);
    EXPECT_TRUE(heard.empty()) << "never from inside the caller of finish or close";
    step(ads, 600);
    if (c.ended)
        EXPECT_EQ(heard, std::vector<bool> { c.end == AdEnd::watched });
    else
        EXPECT_TRUE(heard.empty());
    // Stays at zero even for a watched advert: the request's own listener replaces the shared
    // callback.
    EXPECT_EQ(shared, 0);
}

// With a 3 s minimum and a 5 s countdown, closing at 120 frames (2 s) is refused, at 240 (4 s) is
// allowed but counts as skipped, and at 300 (5 s) counts as watched. finish goes by its argument
// instead, so it is accepted at frame 0.
INSTANTIATE_TEST_SUITE_P(Table, RewardTest,
    ::testing::Values(RewardCase { "finish_watched", 0, Ending::finish_watched, true, AdEnd::watched, 1 },
        RewardCase { "finish_skipped", 299, Ending::finish_skipped, true, AdEnd::skipped, 0 },
        RewardCase { "close_refused_before_minimum", 120, Ending::close, false, AdEnd::on_show, 0 },
        RewardCase { "closed_early", 240, Ending::close, true, AdEnd::skipped, 0 },
        RewardCase { "closed_after_countdown", 300, Ending::close, true, AdEnd::watched, 1 }),
    [](const auto& row) { return std::string(row.param.name); });

TEST(Adverts, RewardCallbackMayStartTheNextAdvert)
{
    Adverts ads;
    int rewards = 0;
    ads.set_rewarded_callback([&] {
        ++rewards;
        // Works only if the finished advert is already off the screen when the callback runs;
        // otherwise this request would be refused as busy.
        ads.show_rewarded();
    });
    ads.show_rewarded();
    ads.finish(true);
    step(ads, 1);
    EXPECT_EQ(rewards, 1);
    ASSERT_TRUE(ads.current());
    EXPECT_EQ(ads.current()->kind, AdKind::rewarded);
    // The full 5 s remain, so the update that delivered the reward took no time from the advert
    // started inside it.
    EXPECT_NEAR(ads.current()->seconds_left, 5.0, 1e-9);
    ads.finish(true);
    step(ads, 1);
    EXPECT_EQ(rewards, 2);
}

} // namespace
} // namespace engine::services

/*
 * Builds Services from different options and checks that a switched-off service is a null pointer
 * while the others stay present. A second test follows option values into the services, then uses
 * one update call to show that adverts and analytics share the same advancing time. Its steps
 * depend on their order, since each advert must end before the next is requested.
 */
#include "platform/services/services.h"

#include <gtest/gtest.h>

namespace engine::services {
namespace {

struct PresenceCase {
    const char* name;
    ServiceOptions options;
    bool adverts, analytics, remote_config, os;

    friend void PrintTo(const PresenceCase& c, std::ostream* os) { *os << c.name; }
};

// Clears one flag, chosen by pointer to member, and leaves the rest at their defaults. The table
// relies on those defaults being on, which the all_on row checks.
ServiceOptions with(bool ServiceOptions::*flag)
{
    ServiceOptions o;
    o.*flag = false;
    return o;
}

class PresenceTest : public ::testing::TestWithParam<PresenceCase> { };

TEST_P(PresenceTest, SwitchedOffServicesAreAbsent)
{
    const auto& c = GetParam();
    Services services(c.options);
    EXPECT_EQ(services.adverts() != nullptr, c.adverts);
    EXPECT_EQ(services.analytics() != nullptr, c.analytics);
    EXPECT_EQ(services.remote_config() != nullptr, c.remote_config);
    EXPECT_EQ(services.operating_system() != nullptr, c.os);
    // The update must also cope with the absent service.
    services.update(1.0 / 60.0);
}

INSTANTIATE_TEST_SUITE_P(Table, PresenceTest,
    ::testing::Values(PresenceCase { "all_on", {}, true, true, true, true },
        PresenceCase { "no_adverts", with(&ServiceOptions::adverts), false, true, true, true },
        PresenceCase { "no_analytics", with(&ServiceOptions::analytics), true, false, true, true },
        PresenceCase { "no_remote_config", with(&ServiceOptions::remote_config), true, true, false, true },
        PresenceCase {
            "no_operating_system", with(&ServiceOptions::operating_system), true, true, true, false }),
    [](const auto& row) { return std::string(row.param.name); });

TEST(Services, OptionsReachTheServicesAndUpdateDrivesThem)
{
    ServiceOptions options;
    options.interstitial_pacing_s = 10.0;
    // With no minimum show time, close() can succeed right after the request, before any time has
    // passed.
    options.advert_min_show_s = 0.0;
    options.spawn_links = false;
    options.session_seed = 42;
    Services services(options);
    Services again(options);
    EXPECT_EQ(services.analytics()->session_id(), again.analytics()->session_id());

    auto& ads = *services.adverts();
    int rewards = 0;
    ads.set_rewarded_callback([&] {
        ++rewards;
        services.analytics()->log_event("reward"); // as the game's reward dispatcher does
    });
    ads.request_interstitial();
    EXPECT_TRUE(ads.close());
    ads.show_rewarded();
    ads.finish(true);
    services.update(10.0);
    EXPECT_EQ(rewards, 1);
    // Exactly 10.0 s have passed and the pacing is 10.0 s, so the boundary itself already allows
    // the next interstitial.
    ads.request_interstitial();
    EXPECT_EQ(ads.requests().back().outcome, AdOutcome::shown);

    ASSERT_EQ(services.analytics()->events().size(), 1u);
    // finish() was called at time 0, yet the event carries 10.0: the reward callback has to run
    // inside update, after the analytics clock has moved.
    EXPECT_DOUBLE_EQ(services.analytics()->events().back().real_time, 10.0) << "stamped in the frame it ran";

    EXPECT_TRUE(services.operating_system()->open_link("https://example.com"));
    EXPECT_EQ(services.operating_system()->links().back().reason, "record only");
}

} // namespace
} // namespace engine::services

// tests/platform/physics/path_follower_test.cpp
#include <gtest/gtest.h>

#include "platform/physics/path_follower.h"

namespace engine::physics {
namespace {

constexpr float dt = 0.02f;

// Advances in fixed 0.02 s updates, so 50 steps make one second.
void run(PathFollower& f, int steps)
{
    for (int i = 0; i < steps; ++i)
        f.update(dt);
}

TEST(PathFollower, MovesAtSpeedFacingTheWayItGoes)
{
    PathFollower f({ { 0, 0, 0 }, { 0, 0, 10 }, { 10, 0, 10 } }, 5.0f, false);
    run(f, 50);
    EXPECT_NEAR(f.pose().position.z, 5.0f, 1e-3f);
    const glm::vec3 fwd = f.pose().rotation * glm::vec3(0, 0, 1);
    EXPECT_NEAR(fwd.z, 1.0f, 1e-4f);
    run(f, 75); // round the corner: 2.5 m along +x
    EXPECT_NEAR(f.pose().position.x, 2.5f, 1e-3f);
    EXPECT_NEAR((f.pose().rotation * glm::vec3(0, 0, 1)).x, 1.0f, 1e-4f);
    // These steps could cover 50 m with only 7.5 m left, so the follower has to stop exactly on
    // the last point instead of overshooting.
    run(f, 500);
    EXPECT_TRUE(f.is_finished());
    EXPECT_EQ(f.pose().position, glm::vec3(10, 0, 10));
}

TEST(PathFollower, LoopsBackToTheStart)
{
    PathFollower f({ { 0, 0, 0 }, { 0, 0, 10 } }, 10.0f, true);
    run(f, 150); // 30 m: there, back, there again
    EXPECT_NEAR(f.pose().position.z, 10.0f, 1e-3f);
    EXPECT_FALSE(f.is_finished());
}

TEST(PathFollower, TimedPauseEndsOnItsOwn)
{
    PathFollower f({ { 0, 0, 0 }, { 0, 0, 100 } }, 5.0f);
    run(f, 10);
    const glm::vec3 at = f.pose().position;
    f.pause(2.0f);
    // 99 steps are 1.98 s, just short of the pause; the next one completes it.
    run(f, 99);
    EXPECT_EQ(f.pose().position, at);
    EXPECT_TRUE(f.is_paused());
    run(f, 1); // exactly 2 s
    EXPECT_FALSE(f.is_paused());
    run(f, 10);
    // Ten steps at 0.1 m give 1 m, so the update that ended the pause must not have moved the
    // follower itself.
    EXPECT_NEAR(f.pose().position.z, at.z + 1.0f, 1e-3f);
}

TEST(PathFollower, ZeroPauseWaitsForResume)
{
    PathFollower f({ { 0, 0, 0 }, { 0, 0, 100 } }, 5.0f);
    f.pause(0.0f);
    // 100 s without movement shows that zero means no time limit, not a pause that ends at once.
    run(f, 5000);
    EXPECT_EQ(f.pose().position, glm::vec3(0));
    f.resume();
    run(f, 50);
    EXPECT_NEAR(f.pose().position.z, 5.0f, 1e-3f);
}

} // namespace
} // namespace engine::physics

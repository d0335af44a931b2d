/*
 * Feeds plain numbers to the driving functions and compares each result with a value worked out by
 * hand, with no scene, car or running frames. The tests share no state, so they can run in any
 * order. Where a function has a threshold or a cap, the inputs sit close on both sides of it, so a
 * moved limit shows up as a failed row whose message names the input.
 */
#include "game/cars/DrivingMath.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using eng::Vec3;
using namespace kurvo;

TEST(DrivingMath, PointerSteeringSplitsTheScreenWithTheMiddleOnTheLeft) {
    struct Case {
        bool held;
        float x;
        float expected;
    };
    // Half of a 1280 wide screen. The rows step over the middle by half a unit: 640 still steers
    // left (-1), 640.5 steers right (1).
    const float half = 640;
    const Case cases[] = {
        {true, 0, -1},   {true, 639.5f, -1}, {true, 640, -1},  {true, 640.5f, 1},
        {true, 1279, 1}, {false, 100, 0},    {false, 1200, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PointerSteering(c.held, c.x, half), c.expected) << c.x << " held " << c.held;
}

TEST(DrivingMath, AccelerationIsTenPerSecondSquaredUpToTopSpeed) {
    float v = 0;
    // Each step adds 10 * 0.02 = 0.2, so 30 steps give 6; the tolerance absorbs the rounding of
    // repeated additions.
    for (int i = 0; i < 30; ++i) v = AcceleratedSpeed(v, 12, 0.02f);
    EXPECT_NEAR(v, 6, 1e-4f);
    // Another 40 steps would reach 14 without the cap.
    for (int i = 0; i < 40; ++i) v = AcceleratedSpeed(v, 12, 0.02f);
    EXPECT_FLOAT_EQ(v, 12);
    EXPECT_FLOAT_EQ(AcceleratedSpeed(11.9f, 12, 0.02f), 12);
    // A car already above its top speed (a shield just ended) drops to it.
    EXPECT_FLOAT_EQ(AcceleratedSpeed(14, 12, 0.02f), 12);
}

TEST(DrivingMath, TargetSideUsesTheDistanceToTheCarsLine) {
    struct Case {
        Vec3 forward, target;
        float expected;
    };
    const Vec3 z{0, 0, 1};
    // Targets are offsets from the car, and what counts is the sideways distance, not the angle.
    // 0.24 to either side is straight ahead or behind (0), while exactly 0.25 already picks a
    // side.
    const Case cases[] = {
        {z, {5, 0, 5}, 1},
        {z, {-5, 0, 5}, -1},
        {z, {0.3f, 0, 5}, 1},
        {z, {0.24f, 0, -9}, 0},
        {z, {-0.24f, 0, 9}, 0},
        {z, {0, 0, -10}, 0},
        {z, {-0.25f, 0, 0}, -1},
        // Clockwise from above is to the right: facing +x, -z is on the car's right.
        {{1, 0, 0}, {3, 0, -3}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TargetSide(c.forward, c.target, eng::Up()), c.expected) << c.target.x << "," << c.target.z;
}

TEST(DrivingMath, ProbeRaysStartBesideTheCarAndAimOutwards) {
    const Vec3 pos{1, 0.5f, 2};
    ProbeRay right = MakeProbeRay(pos, {0, 0, 1}, {1, 0, 0}, 1);
    ProbeRay left = MakeProbeRay(pos, {0, 0, 1}, {1, 0, 0}, -1);
    // The start lies 0.9 to the side and 0.2 up: 1 + 0.9 = 1.9 on the right, 1 - 0.9 = 0.1 on the
    // left, height 0.5 + 0.2 = 0.7.
    EXPECT_NEAR(right.origin.x, 1.9f, 1e-5f);
    EXPECT_NEAR(right.origin.y, 0.7f, 1e-5f);
    EXPECT_NEAR(left.origin.x, 0.1f, 1e-5f);
    EXPECT_NEAR(eng::SignedAngle({0, 0, 1}, right.direction, eng::Up()), 10, 1e-3f);
    EXPECT_NEAR(eng::SignedAngle({0, 0, 1}, left.direction, eng::Up()), -10, 1e-3f);
}

TEST(DrivingMath, KnockbackDirectionDropsTheHeightAfterNormalising) {
    // The push points from the second position to the first: (0, 0, 2) becomes (0, 0, 1). Straight
    // above or below, only height is left, so the result is exactly zero.
    Vec3 level = KnockbackDirection({0, 1, 0}, {0, 1, -2});
    EXPECT_NEAR(eng::Magnitude(level), 1, 1e-6f);
    EXPECT_NEAR(level.z, 1, 1e-6f);
    Vec3 above = KnockbackDirection({0, 1, 0}, {0, 3, 0});
    EXPECT_EQ(above, Vec3(0));
    Vec3 below = KnockbackDirection({0, 1, 0}, {0, -1, 0});
    EXPECT_EQ(below, Vec3(0));
    // 45 degrees up: the push keeps cos(45°) of its length.
    Vec3 slanted = KnockbackDirection({0, 0, 0}, {-1, 1, 0});
    // Dropping the height before normalising would give 1 here instead of 0.707.
    EXPECT_NEAR(slanted.x, 0.70710678f, 1e-5f);
    EXPECT_EQ(slanted.y, 0);
}

TEST(DrivingMath, RivalsGainFromLevelFourteenOn) {
    struct Case {
        int level;
        float mass, speed, rotate;
    };
    // The gain stops growing at its last level, but the level itself goes on without a top.
    const float last = static_cast<float>(RIVAL_BOOST_LAST_LEVEL - 13);
    // The gain counts the levels above 13: level 20 has 7 of them, so 7 * 0.1 = 0.7, 7 * 0.5 = 3.5
    // and 7 * 0.25 = 1.75.
    const Case cases[] = {{1, 0, 0, 0},
                          {13, 0, 0, 0},
                          {14, 0.1f, 0.5f, 0.25f},
                          {20, 0.7f, 3.5f, 1.75f},
                          {RIVAL_BOOST_LAST_LEVEL, 0.1f * last, 0.5f * last, 0.25f * last},
                          {RIVAL_BOOST_LAST_LEVEL + 1, 0.1f * last, 0.5f * last, 0.25f * last},
                          {std::numeric_limits<int>::max(), 0.1f * last, 0.5f * last, 0.25f * last}};
    for (const Case& c : cases) {
        LevelBoost b = RivalLevelBoost(c.level);
        EXPECT_NEAR(b.mass, c.mass, 1e-5f) << c.level;
        EXPECT_NEAR(b.speed, c.speed, 1e-5f) << c.level;
        EXPECT_NEAR(b.rotateSpeed, c.rotate, 1e-5f) << c.level;
    }
}

}  // namespace

/*
 * Fixes the conventions the rest of the engine's maths depends on: left-handed rotations, the
 * order of Euler angles, clamped interpolation, zero vectors that stay zero, and random numbers
 * that repeat for a given seed.
 */
#include <gtest/gtest.h>

#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"

using namespace eng;

namespace {
void ExpectVec(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}
}  // namespace

TEST(Math, LeftHandedRotationsAndEulerOrder) {
    // A positive turn about +y takes forward toward the right.
    ExpectVec(Euler(0, 90, 0) * Forward(), Right());
    ExpectVec(Euler(90, 0, 0) * Forward(), Vec3(0, -1, 0));
    ExpectVec(Euler(0, 0, 90) * Right(), Up());
    // z first, then x, then y.
    Quat q = Euler(30, 45, 60);
    // In a quaternion product the rightmost factor acts first, so the z turn stands last.
    Quat manual = AngleAxis(45, Up()) * AngleAxis(30, Right()) * AngleAxis(60, Forward());
    EXPECT_NEAR(QuatAngle(q, manual), 0, 1e-3);
    // Compared as rotations, not as numbers, since different angles can mean the same turn, such
    // as 350 and -10.
    for (Vec3 e : {Vec3(10, 20, 30), Vec3(0, 270, 0), Vec3(350, 5, 180), Vec3(45, 300, 15)}) {
        EXPECT_NEAR(QuatAngle(Euler(ToEuler(Euler(e))), Euler(e)), 0, 1e-2)
            << e.x << "," << e.y << "," << e.z;
    }
}

TEST(Math, AnglesAndSafeInterpolation) {
    struct Case {
        float a, b, t, want;
    };
    // Takes the short way and does not wrap: from 350 to 10 is +20, so halfway is 360, not 0.
    // Values of t outside 0 to 1 are clamped.
    for (Case c :
         {Case{350, 10, 0.5f, 360}, Case{10, 350, 0.5f, 0}, Case{0, 90, 2.0f, 90}, Case{0, 90, -1, 0}}) {
        EXPECT_NEAR(LerpAngle(c.a, c.b, c.t), c.want, 1e-4) << c.a << "->" << c.b;
    }
    EXPECT_NEAR(Angle(Forward(), -Forward()), 180, 1e-3);
    EXPECT_NEAR(Angle(Forward(), Right()), 90, 1e-3);
    EXPECT_EQ(Angle(Vec3(0), Right()), 0);
    ExpectVec(Normalize(Vec3(0)), Vec3(0));
    ExpectVec(Normalize(Vec3(1e-9f, 0, 0)), Vec3(0));
    EXPECT_EQ(Lerp(Color::Black(), Color::White(), 3.0f), Color::White());
}

TEST(Math, RandomFormsAndDeterminism) {
    Random a(42), b(42), c(43);
    bool differs = false;
    for (int i = 0; i < 1000; ++i) {
        int x = a.Range(0, 3);
        EXPECT_EQ(x, b.Range(0, 3));
        EXPECT_GE(x, 0);
        EXPECT_LT(x, 3) << "upper end excluded";
        float f = a.Range(-2.0f, 2.0f);
        EXPECT_EQ(f, b.Range(-2.0f, 2.0f));
        EXPECT_GE(f, -2.0f);
        EXPECT_LE(f, 2.0f);
        // The term times zero adds nothing but makes b draw as often as a, which keeps the two in
        // step for the next round.
        differs |= c.Range(0, 1000000) != a.Range(0, 1000000) + 0 * b.Range(0, 1000000);
    }
    EXPECT_TRUE(differs);
    EXPECT_EQ(a.Range(5, 5), 5);
}

/*
 * Drives a box at a thin wall or an oncoming car, fast enough in some cases to jump the obstacle
 * between two steps, and checks that it is stopped. Positions are projected on the direction of
 * travel, so one loop serves both the lengthwise and the sideways cases.
 */
#include <gtest/gtest.h>

#include "tests/engine/physics/PhysicsFixture.h"

using namespace eng;

namespace {

struct TunnelCase {
    const char* name;
    float speed;
    bool targetIsCar;
    float thickness;  // of the wall, along the motion
    bool sideways;    // the car moves along its short (x) axis
};

class PhysicsTunnelling : public test::PhysicsFixture, public ::testing::TestWithParam<TunnelCase> {};

// A car-sized box (1 x 0.6 x 2) driven at a wall or at another car must stop at it.
TEST_P(PhysicsTunnelling, FastCarStopsAtTheObstacle) {
    const TunnelCase tc = GetParam();
    const Vec3 dir = tc.sideways ? Vec3(1, 0, 0) : Vec3(0, 0, 1);
    GameObject& car = Box("Car", Vec3(0, 1, 0) - dir * 6.0f, {1, 0.6f, 2}, 1);
    RigidBody& body = *car.GetComponent<RigidBody>();
    body.SetUseGravity(false);
    Vec3 size = tc.sideways ? Vec3(tc.thickness, 2, 6) : Vec3(6, 2, tc.thickness);
    GameObject& target =
        tc.targetIsCar ? Box("Other", {0, 1, 0}, {1, 0.6f, 2}, 1) : Box("Wall", {0, 1, 0}, size);
    if (tc.targetIsCar) {
        RigidBody& other = *target.GetComponent<RigidBody>();
        other.SetUseGravity(false);
        other.SetVelocity(-dir * tc.speed);  // head-on
    }
    auto& log = Log(car);
    for (int i = 0; i < 50; ++i) {
        // Speed is renewed until the first contact; after that the collision response alone
        // decides the motion.
        if (log.contacts == 0) body.SetVelocity(dir * tc.speed);  // driven like the game drives cars
        Steps(1);
        const float along = glm::dot(car.GetTransform().position(), dir);
        const float targetAlong = glm::dot(target.GetTransform().position(), dir);
        // Compared with the target's present position, since another car can be pushed along.
        ASSERT_LT(along, targetAlong) << "passed through at step " << i;
    }
    EXPECT_EQ(log.contacts, 1);
}

// At 60 a step covers 1.2, more than the car's width plus the wall, 1.05. Two cars at 50 close by
// 2 a step, their joint width. thickness plays no part when the target is a car.
INSTANTIATE_TEST_SUITE_P(PhysicsSpeeds, PhysicsTunnelling,
                         ::testing::Values(TunnelCase{"WallAt20", 20, false, 0.1f, false},
                                           TunnelCase{"WallAt20Sideways", 20, false, 0.1f, true},
                                           TunnelCase{"ThinWallAt60Sideways", 60, false, 0.05f, true},
                                           TunnelCase{"CarAt20", 20, true, 0, false},
                                           TunnelCase{"CarAt20Sideways", 20, true, 0, true},
                                           TunnelCase{"CarAt50Sideways", 50, true, 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

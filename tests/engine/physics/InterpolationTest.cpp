#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "tests/engine/physics/PhysicsFixture.h"

using namespace eng;
using test::ExpectNear;

namespace {

TEST(PhysicsInterpolation, PresentationBlendsTheLastTwoStepsAndCarriesChildren) {
    test::PhysicsFixture f;
    GameObject& car = f.Box("Car", {0, 1, 0}, {1, 1, 1}, 1);
    RigidBody& body = *car.GetComponent<RigidBody>();
    body.SetUseGravity(false);
    body.SetVelocity({3, 0, 0});
    body.SetAngularVelocity({0, 1, 0});
    GameObject& chassis = f.Object("Chassis", {0, 2, 0}, &car.GetTransform());
    GameObject& rock = f.Box("Rock", {9, 9, 9}, {1, 1, 1});
    f.Steps(4);
    Vec3 before = car.GetTransform().position();
    Quat turnedBefore = car.GetTransform().rotation();
    f.Steps(1);
    Vec3 after = car.GetTransform().position();
    ExpectNear(f.physics.PresentationPose(car, 0).position, before);
    ExpectNear(f.physics.PresentationPose(car, 1).position, after);
    ExpectNear(f.physics.PresentationPose(car, 0.5f).position, (before + after) * 0.5f);
    Quat half = Slerp(turnedBefore, car.GetTransform().rotation(), 0.5f);
    EXPECT_NEAR(std::fabs(glm::dot(f.physics.PresentationPose(car, 0.5f).rotation, half)), 1, 1e-5f);
    // A child is drawn with its body; objects without a body where they stand.
    Pose c = f.physics.PresentationPose(chassis, 0);
    ExpectNear(c.position, before + turnedBefore * Vec3(0, 1, 0));
    ExpectNear(f.physics.PresentationPose(rock, 0.3f).position, {9, 9, 9});
    // The matrix agrees with the pose and keeps the child's scale; at 1 it is the transform's.
    chassis.GetTransform().SetLocalScale({2, 1, 3});
    Mat4 halfway = f.physics.PresentationMatrix(chassis, 0.5f);
    ExpectNear(Vec3(halfway[3]), f.physics.PresentationPose(chassis, 0.5f).position);
    EXPECT_NEAR(glm::length(Vec3(halfway[2])), 3, 1e-4f);
    Mat4 stepped = f.physics.PresentationMatrix(chassis, 1);
    Mat4 now = chassis.GetTransform().LocalToWorld();
    for (int col = 0; col < 4; ++col) ExpectNear(Vec3(stepped[col]), Vec3(now[col]));
    // Presentation never changes what the game reads.
    ExpectNear(car.GetTransform().position(), after);
    ExpectNear(body.position(), after);
    // A teleport is drawn at once, without sliding there.
    car.GetTransform().SetPosition({-5, 1, 0});
    ExpectNear(f.physics.PresentationPose(car, 0).position, {-5, 1, 0});
    f.Steps(1);
    ExpectNear(f.physics.PresentationPose(car, 0).position, {-5, 1, 0});
    Mat4 m = f.physics.PresentationMatrix(car, 1);
    ExpectNear(Vec3(m[3]), car.GetTransform().position());
}

// 60 frames per second over 50 steps per second: the stepped pose jumps 0 or 1 steps a frame,
// the drawn pose moves the same distance every frame.
TEST(PhysicsInterpolation, MotionIsEvenAtSixtyFramesPerSecond) {
    test::PhysicsFixture f;
    GameObject& car = f.Box("Car", {0, 1, 0}, {1, 1, 1}, 1);
    RigidBody& body = *car.GetComponent<RigidBody>();
    body.SetUseGravity(false);
    const float speed = 6;
    body.SetVelocity({speed, 0, 0});
    const float frame = 1.0f / 60.0f;
    f.Frames(3, frame);
    auto drawnX = [&] {
        const GameClock& c = f.engine.clock;
        float alpha = static_cast<float>(c.physicsAccumulator / c.fixedDeltaTime);
        return f.physics.PresentationPose(car, alpha).position.x;
    };
    float last = drawnX();
    float lastStepped = car.GetTransform().position().x;
    bool sawStill = false;
    for (int i = 0; i < 120; ++i) {
        f.Frames(1, frame);
        float now = drawnX();
        EXPECT_NEAR(now - last, speed * frame, 2e-3f) << "frame " << i;
        sawStill |= car.GetTransform().position().x == lastStepped;
        lastStepped = car.GetTransform().position().x;
        last = now;
    }
    EXPECT_TRUE(sawStill);  // the stepped pose alone would stutter
    EXPECT_NEAR(car.GetTransform().position().x,
                speed * GameClock::STEP_LENGTH * static_cast<float>(f.engine.clock.stepCount), 1e-3f);
}

}  // namespace

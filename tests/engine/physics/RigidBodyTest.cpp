/*
 * Drives rigid bodies through PhysicsFixture and compares velocity, pose and constraints with
 * values worked out by hand. Much of it is about timing: impulses, mass changes and pose writes
 * must show at once, while a plain force waits for the next step. Transform and body are each
 * written in turn, and the other must follow. Where gravity would blur the numbers it is switched
 * off, usually by false as the last argument of Body.
 */
#include <gtest/gtest.h>

#include "tests/engine/physics/PhysicsFixture.h"

using namespace eng;
using test::ExpectNear;

namespace {

struct KnockBackCase {
    float ownMass, otherMass, factor, perImpulse;  // velocity change per impulse, in units of d
};

class PhysicsImpulse : public test::PhysicsFixture, public ::testing::TestWithParam<KnockBackCase> {};

// Three impulses of d x K x m_other change the velocity by d x K x m_other / m_own each, at once.
TEST_P(PhysicsImpulse, ChangesVelocityAtOnceByImpulseOverMass) {
    const KnockBackCase k = GetParam();
    GameObject& car = Box("Car", {0, 5, 0}, {1, 1, 2});
    RigidBody& body = Body(car, k.ownMass, false);
    Steps(1);
    const Vec3 d = Normalize(Vec3(0.6f, 0, 0.8f));
    for (int i = 1; i <= 3; ++i) {
        // No step runs in this loop, so the velocity read next comes from AddForce itself. d has
        // length 1, so with masses 1 and 3 and factor 6 the speed goes 18, 36, 54.
        body.AddForce(d * k.factor * k.otherMass, ForceMode::Impulse);
        ExpectNear(body.velocity(), d * k.perImpulse * static_cast<float>(i));
    }
}

// perImpulse is factor x otherMass / ownMass: 6 x 3 / 1 = 18, and with the masses swapped 6 x 1 /
// 3 = 2.
INSTANTIATE_TEST_SUITE_P(PhysicsKnockBack, PhysicsImpulse,
                         ::testing::Values(KnockBackCase{1, 3, 6, 18}, KnockBackCase{3, 1, 6, 2},
                                           KnockBackCase{1, 1, 5, 5},
                                           KnockBackCase{2.2f, 1.2f, 6, 6 * 1.2f / 2.2f}));

struct ForceCase {
    float mass;
    Vec3 force;
};
class PhysicsForce : public test::PhysicsFixture, public ::testing::TestWithParam<ForceCase> {};

// A force acts over the next step only: dv = F / m x 0.02, and none on the step after.
TEST_P(PhysicsForce, ActsOverOneStep) {
    const ForceCase f = GetParam();
    GameObject& o = Box("Body", {0, 5, 0}, {1, 1, 1});
    RigidBody& body = Body(o, f.mass, false);
    Steps(1);
    body.AddForce(f.force);
    // In the default mode a force has no effect until a step runs.
    ExpectNear(body.velocity(), Vec3(0));
    Steps(1);
    // For mass 1, 70 x 0.02 gives 1.4 on x; for mass 2.5, -30 / 2.5 x 0.02 gives -0.24 on z.
    const Vec3 expected = f.force / f.mass * GameClock::STEP_LENGTH;
    ExpectNear(body.velocity(), expected);
    // A second step without a new AddForce must leave the velocity alone: the force is used up,
    // not kept.
    Steps(1);
    ExpectNear(body.velocity(), expected);
}

INSTANTIATE_TEST_SUITE_P(PhysicsMasses, PhysicsForce,
                         ::testing::Values(ForceCase{1, {70, 0, 0}}, ForceCase{2.5f, {0, 0, -30}},
                                           ForceCase{0.4f, {3, 4, 5}}));

TEST(PhysicsBody, GravityPullsAndStepsWriteTheTransformBack) {
    test::PhysicsFixture f;
    GameObject& o = f.Box("Ball", {1, 10, 2}, {1, 1, 1});
    RigidBody& body = f.Body(o, 1);
    f.Steps(50);
    // One second of free fall from rest, integrated step by step (semi-implicit Euler).
    const float dt = GameClock::STEP_LENGTH;
    float v = 0, y = 10;
    // The order of the two updates matters. With velocity first, 50 steps of 0.02 move y by 0.0004
    // x 1275 = 0.51 x GRAVITY; position first would give 0.49, and the exact formula 0.5.
    for (int i = 0; i < 50; ++i) {
        v += PhysicsSystem::GRAVITY * dt;
        y += v * dt;
    }
    EXPECT_NEAR(body.velocity().y, v, 1e-3f);
    ExpectNear(o.GetTransform().position(), {1, y, 2}, 1e-3f);
    ExpectNear(body.position(), o.GetTransform().position());
}

TEST(PhysicsBody, TransformWritesMoveTheBodyBeforeTheNextStep) {
    test::PhysicsFixture f;
    GameObject& o = f.Box("Crate", {0, 0, 0}, {1, 1, 1});
    RigidBody& body = f.Body(o, 1, false);
    body.SetVelocity({1, 0, 0});
    f.Steps(1);
    o.GetTransform().SetPosition({10, 3, 0});
    o.GetTransform().SetRotation(Euler(0, 90, 0));
    // Read before the next step: the body must already report the pose written to the transform.
    ExpectNear(body.position(), {10, 3, 0});
    f.Steps(1);
    // Moved from the written pose, keeping its velocity.
    ExpectNear(o.GetTransform().position(), {10 + GameClock::STEP_LENGTH, 3, 0});
    // Euler(0, 90, 0) turns forward from +z to +x. The velocity is in world space and does not
    // turn with it.
    EXPECT_NEAR(Angle(o.GetTransform().forward(), Vec3(1, 0, 0)), 0, 1e-2f);
}

TEST(PhysicsBody, BodyWritesMoveTransformAtOnceWithoutCountingAsGameWrites) {
    test::PhysicsFixture f;
    GameObject& parent = f.Object("Parent", {5, 0, 0});
    // A moved and turned parent makes local and world pose differ, so a world pose stored as a
    // local one would show up below.
    parent.GetTransform().SetRotation(Euler(0, 90, 0));
    GameObject& o = f.Box("Crate", {5, 0, 3}, {1, 1, 1}, 0, false, &parent.GetTransform());
    RigidBody& body = f.Body(o, 1, false);
    f.Steps(1);
    // Taken after the first step, so that just the two body writes below lie between the counts.
    uint64_t writes = o.GetTransform().WriteCount();
    body.SetPosition({1, 2, 3});
    body.SetRotation(Euler(0, 45, 0));
    EXPECT_EQ(o.GetTransform().WriteCount(), writes);
    ExpectNear(o.GetTransform().position(), {1, 2, 3});
    EXPECT_NEAR(Angle(o.GetTransform().forward(), Euler(0, 45, 0) * Vec3(0, 0, 1)), 0, 1e-2f);
    // The step must not bring an older transform pose back into the body.
    f.Steps(1);
    ExpectNear(body.position(), {1, 2, 3});
}

TEST(PhysicsBody, MassChangeTakesEffectAtOnce) {
    test::PhysicsFixture f;
    GameObject& o = f.Box("Car", {0, 3, 0}, {1, 1, 2});
    RigidBody& body = f.Body(o, 1, false);
    f.Steps(1);
    // The mass is now 1.2, so an impulse of 1.2 gives a speed of 1; the old mass would give 1.2.
    body.SetMass(body.mass() + 0.2f);
    body.AddForce({1.2f, 0, 0}, ForceMode::Impulse);
    ExpectNear(body.velocity(), {1, 0, 0});
    body.SetMass(0);  // a dynamic body keeps a positive mass
    EXPECT_GT(body.mass(), 0);
}

// The body's shape was its only collider's: switching that off must leave nothing dangling.
TEST(PhysicsBody, LosingItsColliderMidFrameKeepsTheBodyUsable) {
    test::PhysicsFixture f;
    f.Floor();
    GameObject& car = f.Object("Car", {0, 2, 0});
    RigidBody& body = f.Body(car, 1);
    // Car has no collider of its own, so this child's box is the body's whole shape.
    GameObject& chassis = f.Box("Chassis", {0, 2, 0}, {1, 1, 1}, 0, false, &car.GetTransform());
    f.Steps(2);
    chassis.SetActive(false);
    body.SetPosition({0, 3, 0});
    body.SetRotation(Euler(0, 30, 0));
    body.SetMass(2);
    EXPECT_FALSE(f.physics.Raycast({0, 10, 0}, {0, -1, 0}, 6.5f));
    f.Steps(2);
    EXPECT_LT(car.GetTransform().position().y, 3);  // falls freely, touching nothing
    // The ray follows with no step between, so the shape must be back, and tied to the same body,
    // as soon as the object is active.
    chassis.SetActive(true);
    RaycastHit hit;
    ASSERT_TRUE(f.physics.Raycast({0, 10, 0}, {0, -1, 0}, 10, Layers::EVERYTHING, &hit));
    EXPECT_EQ(hit.rigidbody.Get(), &body);
}

TEST(PhysicsBody, VelocityGivenBeforeEnteringTheWorldIsKept) {
    test::PhysicsFixture f;
    GameObject& o = f.scene().CreateObject("Later");
    // Switched off before its components are added, so that the velocity is set while the body is
    // still outside the world.
    o.SetActive(false);
    o.AddComponent<BoxCollider>();
    RigidBody& body = o.AddComponent<RigidBody>();
    body.SetUseGravity(false);
    body.SetVelocity({0, 0, 4});
    o.SetActive(true);
    f.Steps(1);
    ExpectNear(body.velocity(), {0, 0, 4});
    ExpectNear(o.GetTransform().position(), {0, 0, 4 * GameClock::STEP_LENGTH});
}

}  // namespace

namespace {

// name becomes the test's suffix, so it must be unique and hold just letters, digits or
// underscores. axis indexes the Vec3 under test and has to agree with flag.
struct FreezeCase {
    const char* name;
    uint32_t flag;
    bool rotation;
    int axis;
};
class PhysicsFreeze : public test::PhysicsFixture, public ::testing::TestWithParam<FreezeCase> {};

// Each freeze holds its own axis against impulses, torques and written velocities, and only it.
TEST_P(PhysicsFreeze, HoldsItsAxisOnly) {
    const FreezeCase fc = GetParam();
    GameObject& o = Box("Body", {0, 5, 0}, {1, 1, 1});
    RigidBody& body = Body(o, 1, false);
    body.SetConstraints(fc.flag);
    EXPECT_EQ(body.constraints(), fc.flag);
    Steps(1);
    // Three nonzero parts, so that each free axis has to show motion.
    const Vec3 push(1, 2, 3);
    if (fc.rotation) {
        // The impulse changes the velocity at once and the plain torque during the next step; the
        // freeze has to stop both.
        body.AddTorque(push, ForceMode::Impulse);
        body.AddRelativeTorque(push);
    } else {
        body.AddForce(push, ForceMode::Impulse);
        body.AddForce(push);
    }
    Steps(5);
    Vec3 v = fc.rotation ? body.angularVelocity() : body.velocity();
    for (int axis = 0; axis < 3; ++axis) {
        if (axis == fc.axis)
            EXPECT_EQ(v[axis], 0) << "axis " << axis;
        else
            EXPECT_NE(v[axis], 0) << "axis " << axis;
    }
    if (!fc.rotation) {
        // No step follows this write, so SetVelocity itself has to drop the frozen part.
        body.SetVelocity(Vec3(4));
        EXPECT_EQ(body.velocity()[fc.axis], 0);
        EXPECT_NEAR(o.GetTransform().position()[fc.axis], fc.axis == 1 ? 5 : 0, 1e-6f);
    }
}

INSTANTIATE_TEST_SUITE_P(PhysicsFreezes, PhysicsFreeze,
                         ::testing::Values(FreezeCase{"PositionX", RigidBody::FREEZE_POSITION_X, false, 0},
                                           FreezeCase{"PositionY", RigidBody::FREEZE_POSITION_Y, false, 1},
                                           FreezeCase{"PositionZ", RigidBody::FREEZE_POSITION_Z, false, 2},
                                           FreezeCase{"RotationX", RigidBody::FREEZE_ROTATION_X, true, 0},
                                           FreezeCase{"RotationY", RigidBody::FREEZE_ROTATION_Y, true, 1},
                                           FreezeCase{"RotationZ", RigidBody::FREEZE_ROTATION_Z, true, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// A car held upright and at its height is released when it dies: it tumbles and falls.
TEST(PhysicsFreezeRelease, ClearedFreezesLetTheBodyTumbleAndFall) {
    test::PhysicsFixture f;
    GameObject& o = f.Box("Car", {0, 5, 0}, {1, 0.6f, 2});
    RigidBody& body = f.Body(o, 1);
    body.SetConstraints(RigidBody::FREEZE_ROTATION | RigidBody::FREEZE_POSITION_Y);
    f.Steps(10);
    // Spent against the freeze within one step, which is why the same torque is given again after
    // the release.
    body.AddRelativeTorque({60, 30, 30});
    f.Steps(10);
    EXPECT_NEAR(o.GetTransform().position().y, 5, 1e-6f);
    EXPECT_NEAR(Angle(o.GetTransform().up(), Vec3(0, 1, 0)), 0, 1e-3f);
    body.SetConstraints(RigidBody::FREEZE_NONE);
    body.AddRelativeTorque({60, 30, 30});
    f.Steps(20);
    // Twenty steps of free fall move y by 0.0004 x 210 = 0.084 x GRAVITY.
    EXPECT_LT(o.GetTransform().position().y, 4.5f);
    EXPECT_GT(Angle(o.GetTransform().up(), Vec3(0, 1, 0)), 5);
    // About its own axes: a torque about the body's x tilts its nose.
    EXPECT_GT(Magnitude(body.angularVelocity()), 0.5f);
}

TEST(PhysicsFreezeRelease, RelativeTorqueTurnsAboutTheBodysOwnAxes) {
    test::PhysicsFixture f;
    GameObject& o = f.Box("Car", {0, 5, 0}, {1, 1, 1});
    RigidBody& body = f.Body(o, 1, false);
    body.SetRotation(Euler(0, 90, 0));  // own x is world -z
    // An impulse changes the angular velocity without a step, and a cube has the same inertia
    // about each axis, so the result lies along the torque.
    body.AddRelativeTorque({1, 0, 0}, ForceMode::Impulse);
    Vec3 w = Normalize(body.angularVelocity());
    ExpectNear(w, {0, 0, -1}, 1e-4f);
}

}  // namespace

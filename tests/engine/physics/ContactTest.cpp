/*
 * Plays small scenes through PhysicsFixture and checks when a contact is reported, to which side,
 * and with what geometry. The tests place bodies or write their velocities, advance by whole
 * physics steps, then read the EventLog on an object, or the shared Calls() list where both sides
 * matter. Loggers go on before the steps, since a meeting is announced once, when it begins.
 */
#include <gtest/gtest.h>

#include "tests/engine/physics/PhysicsFixture.h"

using namespace eng;
using test::Calls;
using test::ExpectNear;

namespace {

TEST(PhysicsContact, LandingGivesOneContactEnterWithPointsOnBothSides) {
    test::PhysicsFixture f;
    GameObject& floor = f.Floor();
    floor.SetTag("Field");
    GameObject& box = f.Box("Box", {0, 2, 0}, {1, 1, 1}, 2);
    auto& boxLog = f.Log(box);
    auto& floorLog = f.Log(floor);
    f.Steps(150);
    // An ASSERT, because the checks below read lastContact, which is first filled when an enter
    // arrives.
    ASSERT_EQ(boxLog.contacts, 1);
    EXPECT_EQ(floorLog.contacts, 1);
    const Contact& c = boxLog.lastContact;
    EXPECT_EQ(c.gameObject.Get(), &floor);
    EXPECT_TRUE(c.gameObject->CompareTag("Field"));
    // The floor was built without a mass, so the other side has no body to report; thisRigidbody
    // is the listener's own.
    EXPECT_EQ(c.rigidbody, nullptr);
    EXPECT_EQ(c.thisRigidbody.Get(), box.GetComponent<RigidBody>());
    ASSERT_GE(c.contactCount(), 1);
    for (int i = 0; i < c.contactCount(); ++i) {
        EXPECT_NEAR(c.GetContact(i).point.y, 0, 0.05f);
        ExpectNear(c.GetContact(i).normal, {0, 1, 0}, 1e-3f);  // from the floor towards the box
    }
    EXPECT_EQ(floorLog.lastContact.gameObject.Get(), &box);
    EXPECT_EQ(floorLog.lastContact.rigidbody.Get(), box.GetComponent<RigidBody>());
    ExpectNear(floorLog.lastContact.GetContact(0).normal, {0, -1, 0}, 1e-3f);
    // Resting on the floor, written back.
    EXPECT_NEAR(box.GetTransform().position().y, 0.5f, 0.02f);
}

TEST(PhysicsContact, OneEnterPerMeetingUntilThePairParts) {
    test::PhysicsFixture f;
    GameObject& a = f.Box("A", {-2, 1, 0}, {1, 1, 1}, 1);
    GameObject& b = f.Box("B", {2, 1, 0}, {1, 1, 1}, 1);
    RigidBody& ba = *a.GetComponent<RigidBody>();
    RigidBody& bb = *b.GetComponent<RigidBody>();
    ba.SetUseGravity(false);
    bb.SetUseGravity(false);
    f.Log(a);
    f.Log(b);
    for (int meeting = 1; meeting <= 2; ++meeting) {
        ba.SetVelocity({4, 0, 0});
        bb.SetVelocity({-4, 0, 0});
        // The facing sides start 3 apart and close by 0.16 a step, so they meet after about 19
        // steps; the cap of 100 ends the loop if no contact comes.
        for (int i = 0; i < 100 && f.CountCalls("A.Contact(B)") < meeting; ++i) f.Steps(1);
        // Pressed together for a while: still one meeting.
        for (int i = 0; i < 10; ++i) {
            ba.SetVelocity({1, 0, 0});
            bb.SetVelocity({-1, 0, 0});
            f.Steps(1);
        }
        ba.SetVelocity({-4, 0, 0});
        bb.SetVelocity({4, 0, 0});
        // Each box backs off about 0.08 a step, some 2 units in 25 steps, which is far enough to
        // end the meeting before the next round.
        f.Steps(25);
        EXPECT_EQ(f.CountCalls("A.Contact(B)"), meeting);
        EXPECT_EQ(f.CountCalls("B.Contact(A)"), meeting);
    }
    // The lower-entered side hears first.
    auto first = std::find(Calls().begin(), Calls().end(), "A.Contact(B)");
    auto second = std::find(Calls().begin(), Calls().end(), "B.Contact(A)");
    EXPECT_LT(first, second);
}

// A hair's gap (as the solver leaves between resting bodies) does not part a pair; a real gap does.
TEST(PhysicsContact, SmallGapKeepsThePairTouchingLargeGapParts) {
    test::PhysicsFixture f;
    f.Floor();
    GameObject& ball = f.Object("Ball", {0, 0.5f, 0});
    ball.AddComponent<SphereCollider>().radius = 0.5f;
    RigidBody& body = f.Body(ball, 1, false);
    auto& log = f.Log(ball);
    // A small gap keeps a touch but does not begin one: the first 0.008 gives no enter, 0 gives
    // the first, and after 0.3 has parted them 0.008 still leaves the count at 1 until the last 0
    // makes it 2.
    const float gaps[] = {0.008f, 0, 0.008f, 0, 0.008f, 0.3f, 0.008f, 0};
    const int enters[] = {0, 1, 1, 1, 1, 1, 1, 2};
    for (size_t i = 0; i < std::size(gaps); ++i) {
        body.SetPosition({0, 0.5f + gaps[i], 0});
        // Drops any speed left from the previous gap, which would otherwise carry the ball away
        // from the height just set.
        body.SetVelocity(Vec3(0));
        f.Steps(2);
        EXPECT_EQ(log.contacts, enters[i]) << "gap " << gaps[i] << " at " << i;
    }
}

TEST(PhysicsContact, StaticPairsAndKinematicOnStaticGiveNothing) {
    test::PhysicsFixture f;
    GameObject& floor = f.Floor();
    // Reaches from -0.5 to 1.5 in height, so it overlaps the floor, as the lift does: silence here
    // is not for want of touching.
    GameObject& wall = f.Box("Wall", {0, 0.5f, 0}, {1, 2, 1});
    GameObject& lift = f.Box("Lift", {3, 0.5f, 0}, {1, 2, 1}, 1);
    lift.GetComponent<RigidBody>()->SetIsKinematic(true);
    f.Log(floor);
    f.Log(wall);
    f.Log(lift);
    f.Steps(20);
    EXPECT_TRUE(Calls().empty());
}

}  // namespace

// Spheres against boxes (the arena's dips and pick-ups against the cars): touching exactly where
// the box's nearest point is within the radius, resting on each other without sinking.
#include <cmath>

#include "tests/engine/physics/PhysicsFixture.h"

namespace {

using eng::GameObject;
using eng::Vec3;

GameObject& Sphere(test::PhysicsFixture& f, const char* name, Vec3 pos, float radius, bool trigger) {
    GameObject& o = f.Object(name, pos);
    auto& c = o.AddComponent<eng::SphereCollider>();
    c.radius = radius;
    c.isTrigger = trigger;
    c.MarkChanged();
    return o;
}

// A trigger sphere of radius 1 and a unit box held still where the case puts it.
TEST(PhysicsSphereOnBox, ATriggerSphereMeetsABoxWhereItsNearestPointIsWithinTheRadius) {
    struct Case {
        const char* where;
        Vec3 boxAt;
        Vec3 boxSize;
        bool touches;
    };
    const Case cases[] = {
        {"face, 0.9 away", {1.4f, 0, 0}, {1, 1, 1}, true},
        {"face, 1.1 away", {1.6f, 0, 0}, {1, 1, 1}, false},
        {"edge, 0.71 away", {1, 0, 1}, {1, 1, 1}, true},
        {"edge, 1.13 away (its faces are within 1)", {1.3f, 0, 1.3f}, {1, 1, 1}, false},
        {"corner, 0.87 away", {1, 1, 1}, {1, 1, 1}, true},
        {"centre inside the box", {0.3f, 0, 0}, {4, 4, 4}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        test::PhysicsFixture f;
        auto& log = f.Log(Sphere(f, "Dip", {0, 0, 0}, 1, true));
        GameObject& box = f.Box("Car", c.boxAt, c.boxSize, 1);
        box.GetComponent<eng::RigidBody>()->SetUseGravity(false);
        f.Steps(3);
        EXPECT_EQ(log.enters, c.touches ? 1 : 0);
    }
}

// Solid pairs, each way round: a ball dropped on a box floor and a box dropped on a big ball
// come to rest on the surface, the contact pointing out of the one below.
TEST(PhysicsSphereOnBox, ABallRestsOnABoxAndABoxOnABall) {
    {
        test::PhysicsFixture f;
        f.Floor();
        GameObject& ball = Sphere(f, "Ball", {0, 2, 0}, 0.5f, false);
        f.Body(ball, 1);
        auto& log = f.Log(ball);
        f.Steps(150);
        EXPECT_NEAR(ball.GetTransform().position().y, 0.5f, 0.02f);
        ASSERT_GT(log.contacts, 0);
        test::ExpectNear(log.lastContact.GetContact(0).normal, {0, 1, 0}, 1e-3f);
    }
    {
        test::PhysicsFixture f;
        Sphere(f, "Dome", {0, -5, 0}, 5, false);
        GameObject& box = f.Box("Crate", {0, 2, 0}, {1, 1, 1}, 1);
        f.Steps(150);
        EXPECT_NEAR(box.GetTransform().position().y, 0.5f, 0.02f);
        EXPECT_NEAR(box.GetTransform().position().x, 0, 0.02f);
    }
}

}  // namespace

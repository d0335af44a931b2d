// A box on the top face of a wide upright cylinder (the arena's disc) stands and slides as it
// does on a box floor, and still falls off the disc's rim.
#include <cmath>

#include "tests/engine/physics/PhysicsFixture.h"

namespace {

using eng::GameObject;
using eng::RigidBody;
using eng::Vec3;

GameObject& Disc(test::PhysicsFixture& f, float radius) {
    GameObject& o = f.Object("Disc", {0, -0.5f, 0});
    auto& c = o.AddComponent<eng::CylinderCollider>();
    c.radius = radius;
    c.height = 1;
    c.MarkChanged();
    return o;
}

float Yaw(const GameObject& o) {
    const Vec3 f = o.GetTransform().forward();
    return std::atan2(f.x, f.z) * eng::RAD2DEG;
}

// A car-like box, rotation held upright, sliding sideways and forwards at once. It moves and
// turns on the disc as it does on a box floor; carried on a single corner (the general convex
// test's one point per step) the friction there turned it differently.
TEST(PhysicsDisc, ABoxSlidesOnTheDiscAsOnABoxFloor) {
    struct Outcome {
        Vec3 position{0};
        float yaw = 0;
        int contacts = 0;
    };
    auto slide = [](bool onDisc) {
        test::PhysicsFixture f;
        if (onDisc)
            Disc(f, 20);
        else
            f.Floor();
        GameObject& box = f.Box("Car", {-3, 0.5f, 0}, {1.8f, 1, 3.4f}, 1);
        box.GetTransform().SetRotation(eng::Euler(0, 30, 0));
        auto& body = *box.GetComponent<RigidBody>();
        body.SetConstraints(RigidBody::FREEZE_ROTATION_X | RigidBody::FREEZE_ROTATION_Z);
        body.SetVelocity({6, 0, 2});
        auto& log = f.Log(box);
        f.Steps(50);
        for (int i = 0; i < log.lastContact.contactCount(); ++i)
            test::ExpectNear(log.lastContact.GetContact(i).normal, {0, 1, 0}, 1e-3f);
        return Outcome{box.GetTransform().position(), Yaw(box), log.contacts};
    };
    const Outcome onBox = slide(false);
    const Outcome onDisc = slide(true);
    test::ExpectNear(onDisc.position, onBox.position, 0.02f);
    EXPECT_NEAR(onDisc.yaw, onBox.yaw, 0.5f);
    EXPECT_NEAR(onDisc.position.y, 0.5f, 0.02f);  // standing on its face, not on a corner
    EXPECT_GT(onDisc.position.x, -1);             // it slid
    EXPECT_EQ(onDisc.contacts, 1);
    EXPECT_EQ(onBox.contacts, 1);
}

// Past the rim only the part still over the disc carries it: a box resting mostly outside tips
// off and falls; one just inside stays.
TEST(PhysicsDisc, ABoxOverTheRimFallsOffAndOneInsideStays) {
    struct Case {
        float x;
        bool falls;
    };
    for (const Case& c : {Case{9.2f, false}, Case{10.8f, true}}) {
        SCOPED_TRACE(c.x);
        test::PhysicsFixture f;
        Disc(f, 10);
        GameObject& box = f.Box("Box", {c.x, 0.5f, 0}, {2, 1, 2}, 1);
        f.Steps(150);
        if (c.falls)
            EXPECT_LT(box.GetTransform().position().y, -2);
        else
            EXPECT_NEAR(box.GetTransform().position().y, 0.5f, 0.02f);
    }
}

}  // namespace

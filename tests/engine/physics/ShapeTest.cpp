/*
 * Tests which volume a collider really occupies, mostly by casting rays at it and comparing the
 * hit points with sizes worked out by hand. The parameterized shapes are single static colliders
 * measured by Reach. The compound tests hang child colliders under an object with a body and check
 * that they act as one body while a ray hit still names the part. The growth test scales a live
 * body step by step and uses a rock beside it to show when the new size takes effect.
 */
#include <gtest/gtest.h>

#include <functional>

#include "tests/engine/physics/PhysicsFixture.h"

using namespace eng;
using test::ExpectNear;

namespace {

// Reach of a static collider at the origin along +x, +y and +z, measured with ray casts.
Vec3 Reach(PhysicsSystem& physics) {
    // An axis whose ray misses keeps 0, which the BoxCentre case relies on.
    Vec3 reach(0);
    for (int axis = 0; axis < 3; ++axis) {
        Vec3 from(0);
        from[axis] = 10;
        RaycastHit hit;
        // The direction -from is 10 long, so the subtraction needs hit.distance in world units,
        // not in multiples of the direction. A box 1 wide is hit at 9.5, which gives a reach of
        // 0.5.
        if (physics.Raycast(from, -from, 20, Layers::EVERYTHING, &hit)) reach[axis] = 10 - hit.distance;
    }
    return reach;
}

struct ShapeCase {
    const char* name;
    // Adds the collider to the object and sets its fields; the scale is already on the transform
    // by then.
    std::function<void(GameObject&)> make;
    Vec3 scale;
    Vec3 reach;
};

class PhysicsShape : public test::PhysicsFixture, public ::testing::TestWithParam<ShapeCase> {};

TEST_P(PhysicsShape, VolumeHasItsSizeCentreAxisAndScale) {
    const ShapeCase& sc = GetParam();
    GameObject& o = scene().CreateObject("Shape");
    o.GetTransform().SetLocalScale(sc.scale);
    sc.make(o);
    // No step runs before the rays, so queries have to see a collider that was only just added and
    // filled in.
    ExpectNear(Reach(physics), sc.reach, 0.01f);
}

// T is named at the call because it can't be deduced from a generic lambda. The setter is captured
// by copy, as the returned function outlives this call.
template <class T>
std::function<void(GameObject&)> Make(std::function<void(T&)> set) {
    return [set](GameObject& o) { set(o.AddComponent<T>()); };
}

// Capsule height includes the round caps: height 3 reaches 1.5, not 2. direction 0, 1 and 2 mean
// x, y and z, with y used when it isn't set. A sphere stays round under uneven scale and takes the
// largest part: 0.5 x 3 = 1.5 on each axis.
INSTANTIATE_TEST_SUITE_P(
    PhysicsShapes, PhysicsShape,
    ::testing::Values(
        ShapeCase{"Box",
                  Make<BoxCollider>([](auto& c) {
                      c.size = {1, 2, 3};
                  }),
                  Vec3(1),
                  {0.5f, 1, 1.5f}},
        ShapeCase{"BoxCentre",
                  Make<BoxCollider>([](auto& c) {
                      c.size = {1, 2, 3}, c.center = {1, 0, 0};
                  }),
                  Vec3(1),
                  {1.5f, 0, 0}},  // the rays through the origin miss it
        ShapeCase{"BoxScaled",
                  Make<BoxCollider>([](auto& c) {
                      c.size = {1, 1, 1};
                  }),
                  {2, 1, 3},
                  {1, 0.5f, 1.5f}},
        ShapeCase{"Sphere", Make<SphereCollider>([](auto& c) { c.radius = 0.7f; }), Vec3(1), Vec3(0.7f)},
        ShapeCase{
            "SphereScaled", Make<SphereCollider>([](auto& c) { c.radius = 0.5f; }), {1, 3, 1}, Vec3(1.5f)},
        ShapeCase{"CapsuleY",
                  Make<CapsuleCollider>([](auto& c) { c.radius = 0.5f, c.height = 3; }),
                  Vec3(1),
                  {0.5f, 1.5f, 0.5f}},
        ShapeCase{"CapsuleX",
                  Make<CapsuleCollider>([](auto& c) { c.radius = 0.5f, c.height = 3, c.direction = 0; }),
                  Vec3(1),
                  {1.5f, 0.5f, 0.5f}},
        ShapeCase{"CapsuleZ",
                  Make<CapsuleCollider>([](auto& c) { c.radius = 0.25f, c.height = 2, c.direction = 2; }),
                  Vec3(1),
                  {0.25f, 0.25f, 1}},
        ShapeCase{"CylinderY",
                  Make<CylinderCollider>([](auto& c) { c.radius = 0.5f, c.height = 3; }),
                  Vec3(1),
                  {0.5f, 1.5f, 0.5f}},
        ShapeCase{"CylinderZ",
                  Make<CylinderCollider>([](auto& c) { c.radius = 1, c.height = 0.5f, c.direction = 2; }),
                  Vec3(1),
                  {1, 1, 0.25f}},
        ShapeCase{"CylinderScaled",
                  Make<CylinderCollider>([](auto& c) { c.radius = 0.5f, c.height = 1; }),
                  {2, 2, 2},
                  {1, 1, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

// A body on "Car" made of two child boxes on each side of it.
TEST(PhysicsCompound, ChildCollidersMakeOneBodyAndAreToldApart) {
    test::PhysicsFixture f;
    f.Floor();
    GameObject& car = f.Object("Car", {0, 3, 0});
    RigidBody& body = f.Body(car, 2);
    // The children get no body of their own and join the one on Car. They sit at its height, so
    // Car rests at 0.5, half the height of a part.
    GameObject& left = f.Box("Left", {-1, 3, 0}, {1, 1, 1}, 0, false, &car.GetTransform());
    GameObject& right = f.Box("Right", {1, 3, 0}, {1, 1, 1}, 0, false, &car.GetTransform());
    auto& log = f.Log(car);
    f.Steps(120);
    // Rests flat on the floor, on both parts, without tipping.
    EXPECT_NEAR(car.GetTransform().position().y, 0.5f, 0.02f);
    EXPECT_NEAR(Angle(car.GetTransform().up(), Vec3(0, 1, 0)), 0, 0.5f);
    // Both parts land on the floor, yet the whole body gets a single contact. Which part it names
    // is left open below.
    EXPECT_EQ(log.contacts, 1);
    EXPECT_EQ(log.lastContact.thisRigidbody.Get(), &body);
    Collider* touched = log.lastContact.thisCollider.Get();
    EXPECT_TRUE(touched == left.GetComponent<Collider>() || touched == right.GetComponent<Collider>());
    for (GameObject* part : {&left, &right}) {
        RaycastHit hit;
        Vec3 above = part->GetTransform().position() + Vec3(0, 5, 0);
        ASSERT_TRUE(f.physics.Raycast(above, {0, -1, 0}, 10, Layers::EVERYTHING, &hit));
        EXPECT_EQ(hit.collider.Get(), part->GetComponent<Collider>());
        EXPECT_EQ(hit.rigidbody.Get(), &body);
        EXPECT_EQ(part->GetComponent<Collider>()->attachedRigidbody(), &body);
    }
    // A part added to the live body joins its shape.
    GameObject& roof = f.Box("Roof", car.GetTransform().position() + Vec3(0, 1, 0), {0.5f, 0.5f, 0.5f}, 0,
                             false, &car.GetTransform());
    // The parts end at x -0.5 and 0.5, so a ray down x = 0 passes between them and can meet
    // nothing but the roof above the floor. No step has run since the roof was added.
    RaycastHit hit;
    ASSERT_TRUE(f.physics.Raycast({0, 5, 0}, {0, -1, 0}, 10, Layers::EVERYTHING, &hit));
    EXPECT_EQ(hit.collider.Get(), roof.GetComponent<Collider>());
    EXPECT_EQ(hit.rigidbody.Get(), &body);
}

TEST(PhysicsCompound, PartTurningInsideItsBodyKeepsTheContact) {
    test::PhysicsFixture f;
    f.Floor();
    GameObject& car = f.Object("Car", {0, 0.6f, 0});
    RigidBody& body = f.Body(car, 1);
    // With the body's own rotation held, any turning comes from the child's transform.
    body.SetConstraints(RigidBody::FREEZE_ROTATION);
    GameObject& base = f.Box("Base", {0, 0.6f, 0}, {1, 1, 2}, 0, false, &car.GetTransform());
    auto& log = f.Log(car);
    for (int i = 0; i < 60; ++i) {
        // Swings the part up to 20 degrees either way, a new angle before each step; a shape
        // change must not end the contact and start another.
        base.GetTransform().SetLocalEulerAngles({0, 20 * std::sin(i * 0.2f), 0});
        f.Steps(1);
    }
    EXPECT_EQ(log.contacts, 1);
    // The turned part is where the transform says.
    base.GetTransform().SetLocalEulerAngles({0, 90, 0});
    f.Steps(1);
    RaycastHit hit;
    // Turned by 90 degrees, the 2 long side lies along x and reaches 1; unturned, the hit would be
    // at 0.5.
    ASSERT_TRUE(f.physics.Raycast({5, 0.5f, 0}, {-1, 0, 0}, 10, Layers::EVERYTHING, &hit));
    EXPECT_NEAR(hit.point.x, 1, 0.02f);
}

struct GrowthCase {
    int kills;
};
class PhysicsGrowth : public test::PhysicsFixture, public ::testing::TestWithParam<GrowthCase> {};

// The body grows as a credited car does: scale += 0.2 and a lift of 0.18 of its height.
TEST_P(PhysicsGrowth, BodyCollidesWithItsNewSize) {
    const int kills = GetParam().kills;
    Floor();
    GameObject& car = Box("Car", {0, 0.5f, 0}, {1, 1, 1}, 1);
    RigidBody& body = *car.GetComponent<RigidBody>();
    // x and z are held so that the rock can't push the car aside; y stays free for it to settle
    // after each growth.
    body.SetConstraints(RigidBody::FREEZE_ROTATION | RigidBody::FREEZE_POSITION_X |
                        RigidBody::FREEZE_POSITION_Z);
    const float size = 1 + 0.2f * static_cast<float>(kills);
    // The rock's near face lies 0.02 inside the car's final size. For 3 kills the size is 1.6 and
    // the face is at 0.78: the second growth reaches 0.7 and misses, the third reaches 0.8 and
    // touches.
    GameObject& rock = Box("Rock", {size / 2 + 0.5f - 0.02f, 0.5f, 0}, {1, 1, 1});
    rock.GetComponent<Collider>()->friction = 0;  // pressed against it, the car still settles
    auto& log = Log(rock);
    Steps(30);
    for (int k = 0; k < kills; ++k) {
        Transform& t = car.GetTransform();
        t.SetLocalScale(t.localScale() + Vec3(0.2f));
        // From y 0.5 the lift is 0.09, while half the height grows by 0.1, so the car starts 0.01
        // inside the floor and has to be pushed out.
        t.SetPosition(t.position() + Vec3(0, 0.18f * t.position().y, 0));
        Steps(1);
        EXPECT_EQ(log.contacts, k + 1 == kills ? 1 : 0) << "after growth " << k + 1;
    }
    Steps(60);
    EXPECT_NEAR(car.GetTransform().position().y, size / 2, 0.02f);
    RaycastHit hit;
    // Looks along z, where nothing touches the car, to show that the shape grew on that side too:
    // 3 kills give -0.8.
    ASSERT_TRUE(physics.Raycast({0, 0.5f, -5}, {0, 0, 1}, 10, Layers::EVERYTHING, &hit));
    EXPECT_NEAR(hit.point.z, -size / 2, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(PhysicsKills, PhysicsGrowth,
                         ::testing::Values(GrowthCase{1}, GrowthCase{2}, GrowthCase{3}));

}  // namespace

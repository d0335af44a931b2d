#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/physics/PhysicsFixture.h"

using namespace eng;
using test::ExpectNear;

namespace {

struct RayCase {
    const char* name;
    uint32_t mask;
    const char* expectHit;  // nullptr: no hit
};

class PhysicsRaycast : public test::PhysicsFixture, public ::testing::TestWithParam<RayCase> {};

// Along +z: a trigger at 2, an "Obstacle" box at 5, a car body on "Cars" at 8.
TEST_P(PhysicsRaycast, HitsOnlyLayersInTheMaskAndNeverTriggers) {
    const RayCase rc = GetParam();
    Layers::SetName(8, "Obstacle");
    Layers::SetName(9, "Cars");
    Box("Sensor", {0, 0, 2}, {2, 2, 0.5f}, 0, true).SetLayer(8);
    Box("Rock", {0, 0, 5}, {2, 2, 1}).SetLayer(8);
    GameObject& car = Box("Car", {0, 0, 8}, {2, 2, 1}, 1);
    car.GetComponent<RigidBody>()->SetUseGravity(false);
    car.SetLayer(9);
    Steps(1);
    RaycastHit hit;
    bool any = physics.Raycast({0, 0, 0}, {0, 0, 1}, 20, rc.mask, &hit);
    if (!rc.expectHit) {
        EXPECT_FALSE(any);
        return;
    }
    ASSERT_TRUE(any);
    EXPECT_EQ(hit.gameObject()->Name(), rc.expectHit);
    const float nearFace = rc.expectHit == std::string("Rock") ? 4.5f : 7.5f;
    EXPECT_NEAR(hit.distance, nearFace, 0.05f);
    ExpectNear(hit.point, {0, 0, nearFace}, 0.05f);
    ExpectNear(hit.normal, {0, 0, -1}, 1e-3f);
    EXPECT_EQ(hit.rigidbody.Get() != nullptr, rc.expectHit == std::string("Car"));
}

INSTANTIATE_TEST_SUITE_P(PhysicsMasks, PhysicsRaycast,
                         ::testing::Values(RayCase{"Everything", Layers::EVERYTHING, "Rock"},
                                           RayCase{"ObstacleOnly", 1u << 8, "Rock"},
                                           RayCase{"CarsOnly", 1u << 9, "Car"},
                                           RayCase{"DefaultOnly", 1u << 0, nullptr},
                                           RayCase{"Nothing", 0, nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PhysicsRaycastLimits, LengthAndDirectionBoundTheRay) {
    test::PhysicsFixture f;
    f.Box("Rock", {0, 0, 5}, {2, 2, 1});
    f.Steps(1);
    EXPECT_FALSE(f.physics.Raycast({0, 0, 0}, {0, 0, 1}, 4));
    EXPECT_TRUE(f.physics.Raycast({0, 0, 0}, {0, 0, 1}, 4.6f));
    EXPECT_FALSE(f.physics.Raycast({0, 0, 0}, {0, 0, -1}, 20));
    EXPECT_FALSE(f.physics.Raycast({0, 0, 0}, {0, 0, 0}, 20));
    EXPECT_FALSE(f.physics.Raycast({0, 0, 0}, {0, 0, 1}, -1));
    // The shorthand uses the running engine's world; unnormalised directions are fine.
    EXPECT_TRUE(Raycast({0, 0, 0}, {0, 0, 7}, 10));
}

// A body's parts may sit on their own layers; the mask is applied to the part hit.
TEST(PhysicsRaycastLimits, MaskAppliesToEachPartOfABody) {
    test::PhysicsFixture f;
    GameObject& car = f.Object("Car", {0, 0, 0});
    f.Body(car, 1, false);
    f.Box("Bumper", {0, 0, 2}, {1, 1, 0.5f}, 0, false, &car.GetTransform()).SetLayer(12);
    f.Box("Chassis", {0, 0, 0}, {1, 1, 2}, 0, false, &car.GetTransform());
    f.Steps(1);
    RaycastHit hit;
    ASSERT_TRUE(f.physics.Raycast({0, 0, 10}, {0, 0, -1}, 20, Layers::EVERYTHING, &hit));
    EXPECT_EQ(hit.gameObject()->Name(), "Bumper");
    ASSERT_TRUE(f.physics.Raycast({0, 0, 10}, {0, 0, -1}, 20, ~(1u << 12), &hit));
    EXPECT_EQ(hit.gameObject()->Name(), "Chassis");
    EXPECT_NEAR(hit.distance, 9, 1e-3f);
    EXPECT_FALSE(f.physics.Raycast({0, 0, 10}, {0, 0, -1}, 20, 1u << 3));
}

// Turned boxes are met on the face the ray enters, at the exact distance; the nearest of two
// wins whichever came first; a ray that starts inside a box passes out of it unseen.
TEST(PhysicsRaycastLimits, TurnedBoxesAreMetOnTheFaceTheRayEnters) {
    struct Case {
        const char* name;
        Vec3 origin, direction;
        const char* expectHit;  // nullptr: no hit
        float distance;
    };
    const float turned = 5 - 0.5f * std::sqrt(2.0f);  // the 45-degree rock's near face on the z axis
    const Case cases[] = {
        {"head on", {0, 0, 0}, {0, 0, 1}, "Turned", turned},
        {"from behind, the far box first", {0, 0, 20}, {0, 0, -1}, "Square", 20 - 13.5f},
        {"from inside the turned box", {0, 0, 5}, {0, 0, 1}, "Square", 7.5f},
        {"grazing past the square box's side", {1.05f, 0, 8}, {0, 0, 1}, nullptr, 0},
        {"just inside the square box's side", {0.95f, 0, 8}, {0, 0, 1}, "Square", 4.5f},
        {"slanted, onto its top", {0, 3, 11}, {0, -1, 1}, "Square", std::sqrt(2.0f) * 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::PhysicsFixture f;
        f.Box("Turned", {0, 0, 5}, {2, 2, 1}).GetTransform().SetRotation(Euler(0, 45, 0));
        f.Box("Square", {0, 0, 13}, {2, 2, 1});
        f.Steps(1);
        RaycastHit hit;
        const bool any = f.physics.Raycast(c.origin, c.direction, 30, Layers::EVERYTHING, &hit);
        if (!c.expectHit) {
            EXPECT_FALSE(any);
            continue;
        }
        ASSERT_TRUE(any);
        EXPECT_EQ(hit.gameObject()->Name(), c.expectHit);
        EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
        ExpectNear(hit.point, c.origin + Normalize(c.direction) * c.distance, 1e-3f);
        // The normal is the entered face's: straight out of the box, against the ray.
        const Transform& t = hit.gameObject()->GetTransform();
        const Vec3 local = glm::inverse(t.rotation()) * hit.normal;
        EXPECT_NEAR(std::fabs(local.x) + std::fabs(local.y) + std::fabs(local.z), 1, 1e-3f);
        EXPECT_LT(glm::dot(hit.normal, c.direction), 0);
    }
}

// Rays find static colliders from a list kept per mask over the ground plane: after a static
// collider moves, changes its layer or joins, rays on each mask meet it where and as it is now.
TEST(PhysicsRaycastLimits, StaticCollidersAreMetAsTheyAreAfterTheyChange) {
    test::PhysicsFixture f;
    f.Box("West", {-40, 0, 5}, {2, 2, 1});
    f.Box("East", {40, 0, 5}, {2, 2, 1});
    GameObject& rock = f.Box("Rock", {0, 0, 5}, {2, 2, 1});
    f.Steps(1);
    const uint32_t ground = 1u << 0, other = 1u << 3;
    auto met = [&f](Vec3 from, uint32_t mask, Vec3 along = {0, 0, 1}) -> std::string {
        RaycastHit hit;
        return f.physics.Raycast(from, along, 30, mask, &hit) ? hit.gameObject()->Name() : "";
    };
    EXPECT_EQ(met({0, 0, 0}, ground), "Rock");
    EXPECT_EQ(met({0, 0, 0}, other), "");
    EXPECT_EQ(met({-60, 0, 5}, ground, {1, 0, 0}), "West") << "the nearest of a long ray's";
    EXPECT_EQ(met({60, 0, 5}, ground, {-1, 0, 0}), "East");

    rock.GetTransform().SetPosition({20, 0, 5});
    f.Steps(1);
    EXPECT_EQ(met({0, 0, 0}, ground), "");
    EXPECT_EQ(met({20, 0, 0}, ground), "Rock");

    EXPECT_EQ(met({20, 0, 0}, other), "");
    rock.SetLayer(3);
    f.Steps(1);
    EXPECT_EQ(met({20, 0, 0}, ground), "");
    EXPECT_EQ(met({20, 0, 0}, other), "Rock");

    EXPECT_EQ(met({-20, 0, 0}, ground), "");
    f.Box("Late", {-20, 0, 5}, {2, 2, 1});
    EXPECT_EQ(met({-20, 0, 0}, ground), "Late");

    EXPECT_EQ(met({-45, 0, 5}, ground, {1, 0, 0}), "West");
    f.scene().Destroy(*f.scene().Find("West"));
    f.Steps(1);
    EXPECT_EQ(met({-45, 0, 5}, ground, {1, 0, 0}), "Late");
}

TEST(PhysicsRaycastLimits, ColliderSwitchedOffIsNotHit) {
    test::PhysicsFixture f;
    GameObject& rock = f.Box("Rock", {0, 0, 5}, {2, 2, 1});
    f.Steps(1);
    rock.SetActive(false);
    EXPECT_FALSE(f.physics.Raycast({0, 0, 0}, {0, 0, 1}, 20));
    rock.SetActive(true);
    EXPECT_TRUE(f.physics.Raycast({0, 0, 0}, {0, 0, 1}, 20));
    rock.GetComponent<BoxCollider>()->SetEnabled(false);
    EXPECT_FALSE(f.physics.Raycast({0, 0, 0}, {0, 0, 1}, 20));
}

}  // namespace

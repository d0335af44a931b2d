#include <gtest/gtest.h>

#include "tests/engine/physics/PhysicsFixture.h"

using namespace eng;
using test::Calls;
using Strings = std::vector<std::string>;

namespace {

// A car: the body on "Car", a solid "Chassis" child and a trigger "Sensor" child.
struct CarScene : test::PhysicsFixture {
    GameObject* car = nullptr;
    GameObject* chassis = nullptr;
    GameObject* sensor = nullptr;
    RigidBody* body = nullptr;
    void MakeCar(Vec3 at) {
        car = &Object("Car", at);
        body = &Body(*car, 1, false);
        chassis = &Box("Chassis", at, {1, 1, 2}, 0, false, &car->GetTransform());
        sensor = &Box("Sensor", at + Vec3(0, 0, 1.2f), {0.8f, 0.5f, 0.4f}, 0, true, &car->GetTransform());
        Log(*car);
        Log(*chassis);
        Log(*sensor);
    }
};

TEST(PhysicsTrigger, EnterOnceStayEveryStepToTriggerColliderAndBodyObjects) {
    CarScene f;
    GameObject& zone = f.Box("Zone", {0, 0, 0}, {6, 6, 6}, 0, true);
    f.Log(zone);
    f.MakeCar({20, 0, 0});  // the sensor stays outside the zone's reach below
    f.Steps(1);
    ASSERT_TRUE(Calls().empty());
    f.body->SetPosition({0, 0, -20});
    f.car->GetTransform().SetPosition({0, 0, -1.5f});  // chassis inside, sensor inside too
    f.Steps(1);
    // One step: pairs in entry order (zone-chassis, then zone-sensor); enter before stay;
    // the zone's side first, then the collider's object, then the body's object.
    EXPECT_EQ(Calls(),
              (Strings{"Zone.Enter(Chassis)", "Chassis.Enter(Zone)", "Car.Enter(Zone)", "Zone.Stay(Chassis)",
                       "Chassis.Stay(Zone)", "Car.Stay(Zone)", "Zone.Enter(Sensor)", "Sensor.Enter(Zone)",
                       "Car.Enter(Zone)", "Zone.Stay(Sensor)", "Sensor.Stay(Zone)", "Car.Stay(Zone)"}));
    Calls().clear();
    f.Steps(9);
    EXPECT_EQ(f.CountCalls("Zone.Enter(Chassis)"), 0);
    EXPECT_EQ(f.CountCalls("Zone.Stay(Chassis)"), 9);
    EXPECT_EQ(f.CountCalls("Chassis.Stay(Zone)"), 9);
    EXPECT_EQ(f.CountCalls("Sensor.Stay(Zone)"), 9);
    EXPECT_EQ(f.CountCalls("Car.Stay(Zone)"), 18);

    // Out and back in: a new enter.
    f.car->GetTransform().SetPosition({0, 0, 30});
    f.Steps(2);
    Calls().clear();
    f.car->GetTransform().SetPosition({0, 0, -1.5f});
    f.Steps(1);
    EXPECT_EQ(f.CountCalls("Zone.Enter(Chassis)"), 1);
    EXPECT_EQ(f.CountCalls("Car.Enter(Zone)"), 2);
}

TEST(PhysicsTrigger, SwitchedOffColliderGivesNoEventsAndEntersAgainWhenBack) {
    CarScene f;
    GameObject& zone = f.Box("Zone", {0, 0, 0}, {6, 6, 6}, 0, true);
    f.Log(zone);
    f.MakeCar({0, 0, -1.5f});
    f.sensor->SetActive(false);
    f.Steps(3);
    EXPECT_EQ(f.CountCalls("Zone.Enter(Chassis)"), 1);
    f.chassis->GetComponent<BoxCollider>()->SetEnabled(false);
    Calls().clear();
    f.Steps(5);
    EXPECT_TRUE(Calls().empty());
    f.chassis->GetComponent<BoxCollider>()->SetEnabled(true);
    f.Steps(1);
    EXPECT_EQ(f.CountCalls("Zone.Enter(Chassis)"), 1);
    EXPECT_EQ(f.CountCalls("Chassis.Stay(Zone)"), 1);
}

// A handler that switches the other side off stops that pair's remaining deliveries.
class SwitchOffOnEnter : public Component {
    ENG_COMPONENT(SwitchOffOnEnter)
public:
    void OnTriggerEnter(Collider& other) override { other.Object().SetActive(false); }
};

TEST(PhysicsTrigger, HandlerSwitchingTheOtherSideOffEndsItsEvents) {
    CarScene f;
    GameObject& zone = f.Box("Zone", {0, 0, 0}, {6, 6, 6}, 0, true);
    f.Log(zone);
    zone.AddComponent<SwitchOffOnEnter>();
    f.MakeCar({0, 0, -1.5f});
    f.sensor->SetActive(false);
    f.Steps(2);
    EXPECT_EQ(Calls(), (Strings{"Zone.Enter(Chassis)"}));
}

TEST(PhysicsTrigger, SensorTriggerEntersAStaticTriggerWall) {
    CarScene f;
    GameObject& wall = f.Box("Wall", {0, 0, 5}, {10, 2, 0.2f}, 0, true);
    wall.SetTag("Wall");
    f.Log(wall);
    f.MakeCar({0, 0, 0});
    f.body->SetVelocity({0, 0, 20});
    f.Steps(30);
    EXPECT_EQ(f.CountCalls("Sensor.Enter(Wall)"), 1);
    EXPECT_EQ(f.CountCalls("Car.Enter(Wall)"), 2);  // through its sensor and its chassis
    EXPECT_EQ(f.CountCalls("Wall.Enter(Sensor)"), 1);
    EXPECT_EQ(f.CountCalls("Wall.Enter(Chassis)"), 1);
    // Triggers push nothing back.
    EXPECT_GT(f.car->GetTransform().position().z, 8);
}

TEST(PhysicsTrigger, TriggerOnAKinematicBodyReportsDynamicBodiesStaying) {
    test::PhysicsFixture f;
    GameObject& hole = f.Object("Attractor", {0, 0, 0});
    f.Body(hole, 10).SetIsKinematic(true);
    auto& volume = hole.AddComponent<SphereCollider>();
    volume.radius = 3;
    volume.isTrigger = true;
    f.Log(hole);
    GameObject& car = f.Box("Car", {1, 0, 0}, {1, 1, 1}, 1);
    car.GetComponent<RigidBody>()->SetUseGravity(false);
    GameObject& rock = f.Box("Rock", {-1, 0, 0}, {1, 1, 1});
    f.Log(rock);
    f.Steps(4);
    EXPECT_EQ(f.CountCalls("Attractor.Stay(Car)"), 4);
    EXPECT_EQ(f.CountCalls("Attractor.Stay(Rock)"), 4);  // a kinematic body's trigger sees statics too
    EXPECT_EQ(f.CountCalls("Rock.Contact(Attractor)"), 0);
}

TEST(PhysicsTrigger, LayersThatDoNotCollideGiveNoEvents) {
    test::PhysicsFixture f;
    Layers::SetName(10, "Pickups");
    Layers::SetName(11, "Ghosts");
    Layers::SetCollision(10, 11, false);
    GameObject& zone = f.Box("Zone", {0, 0, 0}, {4, 4, 4}, 0, true);
    zone.SetLayer(10);
    f.Log(zone);
    GameObject& ghost = f.Box("Ghost", {0, 0, 0}, {1, 1, 1}, 1);
    ghost.SetLayer(11);
    ghost.GetComponent<RigidBody>()->SetUseGravity(false);
    f.Steps(2);
    EXPECT_EQ(f.CountCalls("Zone.Enter(Ghost)"), 0);
    // The matrix may change at run time; the pair is considered from the next step on.
    Layers::SetCollision(10, 11, true);
    f.Steps(1);
    EXPECT_EQ(f.CountCalls("Zone.Enter(Ghost)"), 1);
    // So may the object's layer.
    ghost.SetLayer(0);
    Layers::SetCollision(10, 0, false);
    f.Steps(1);
    Calls().clear();
    f.Steps(1);
    EXPECT_TRUE(Calls().empty());
}

}  // namespace

#include "game/match/GameLayers.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/physics/Collider.h"
#include "tests/game/cars/CarFixture.h"

namespace {

using namespace kurvo;

// Counts the triggers that reach its object, by the trigger's tag.
class TriggerLog : public eng::Component {
    ENG_COMPONENT(TriggerLog)
public:
    std::map<std::string, int> entered;
    void OnTriggerEnter(eng::Collider& other) override { ++entered[other.Object().Tag()]; }
};

eng::GameObject& Piece(eng::Scene& scene, const char* tag, int layer, eng::Vec3 at, bool trigger) {
    eng::GameObject& o = scene.CreateObject(tag);
    o.SetTag(tag);
    o.SetLayer(layer);
    o.GetTransform().SetPosition(at);
    auto& box = o.AddComponent<eng::BoxCollider>();
    box.size = {6, 3, 0.6f};
    box.isTrigger = trigger;
    return o;
}

TEST(GameLayers, EachArenaPieceMeetsOnlyWhatItIsMeantFor) {
    test::CarFixture f;
    AICarMovement& car = f.Rival(0, {0, 0.75f, 0});
    f.Frames(1);
    car.avoidObstacles = false;
    car.targetPlayer.Reset();
    car.targetPosition = {0, 0.75f, 100};
    TriggerLog& body = car.Object().AddComponent<TriggerLog>();
    TriggerLog& sensor = car.GetTransform().Find("HazardSensor")->Object().AddComponent<TriggerLog>();
    // Along the car's way: a mark only probe rays see, a wall trigger, a pick-up.
    Piece(f.scene(), "Mark", GameLayers::HAZARD_MARK, {0, 1, 6}, false);
    Piece(f.scene(), "Wall", GameLayers::HAZARD, {0, 0.5f, 12}, true);
    Piece(f.scene(), "Shield", GameLayers::PICKUP, {0, 0.5f, 18}, true);
    GameController::gameStarted = true;
    f.Frames(240);

    EXPECT_GT(car.GetTransform().position().z, 22);  // nothing stopped it
    EXPECT_FALSE(car.lastCollidedEnemy);
    EXPECT_EQ(sensor.entered, (std::map<std::string, int>{{"Wall", 1}}));
    // The body's object hears its sensor too, and meets the pick-up with its own box, once.
    EXPECT_EQ(body.entered, (std::map<std::string, int>{{"Shield", 1}, {"Wall", 1}}));
}

}  // namespace

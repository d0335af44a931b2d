// The shipped car and arena templates carry what the match and the cars need, and the cars'
// tuning follows their ratings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "engine/assets/Template.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Animator.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Text.h"
#include "game/cars/Attractor.h"
#include "game/data/DataCollection.h"
#include "game/data/GameConstants.h"
#include "game/match/GameLayers.h"
#include "tests/game/cars/CarFixture.h"

namespace {

using namespace kurvo;
using test::CarFixture;

// The match controller of the round's shipped arena, made on the spot; null (and a failure) when
// the template does not load.
GameController* LoadRound(int round) {
    std::string error;
    eng::GameObject* root = eng::Instantiate("@templates/gameplay/Round" + std::to_string(round),
                                             eng::Vec3(0), eng::Quat(1, 0, 0, 0), nullptr, &error);
    EXPECT_NE(root, nullptr) << error;
    return root ? root->GetComponent<GameController>() : nullptr;
}

// The track as the match leaves it once the hole has opened: the barrier around the hole and the
// bottom below it on, the sunk piece and the cover over the hole off.
void OpenTheHole(GameController& match) {
    match.obstacleColliderObj->SetActive(true);
    match.deepColliderObj->SetActive(true);
    match.trackHoleObj->SetActive(false);
    for (auto& cover : match.existingColliderObjList) cover->SetActive(false);
}

TEST(MatchContent, EveryCarHasItsPartsInPlace) {
    CarFixture f;
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        PlayerCarMovement& human =
            f.Human(i, {-8, DataCollection::CARS_Y_POSITION[static_cast<size_t>(i)], 0});
        AICarMovement& rival = f.Rival(i, {8, DataCollection::CARS_Y_POSITION[static_cast<size_t>(i)], 0});
        PlayerCarController& controller = *human.GetComponent<PlayerCarController>();
        f.Frames(1);
        EXPECT_TRUE(human.Object().CompareTag(GameConstants::TAG_PLAYER));
        EXPECT_TRUE(rival.Object().CompareTag(GameConstants::TAG_ENEMY));
        for (CarMovement* car : {static_cast<CarMovement*>(&human), static_cast<CarMovement*>(&rival)}) {
            eng::RigidBody& body = *car->myBody;
            EXPECT_EQ(body.constraints(),
                      eng::RigidBody::FREEZE_ROTATION_X | eng::RigidBody::FREEZE_ROTATION_Z);
            EXPECT_FLOAT_EQ(body.mass(), DataCollection::PLAYER_CARS_WEIGHT[static_cast<size_t>(i)]);
            ASSERT_TRUE(car->chassis && car->carBase && car->animator);
            EXPECT_NE(car->chassis->GetComponent<eng::MeshRenderer>(), nullptr);
            ASSERT_EQ(car->wheels.size(), 4u);
            EXPECT_EQ(car->frontWheels, 2);
            for (auto& wheel : car->wheels) EXPECT_GT(wheel->GetTransform().childCount(), 0);
            EXPECT_TRUE(car->skidTrailTemplate && car->backwardLeftSkidGenerator &&
                        car->backwardRightSkidGenerator);
            eng::GameObject* sensor = car->GetTransform().Find("HazardSensor")
                                          ? &car->GetTransform().Find("HazardSensor")->Object()
                                          : nullptr;
            ASSERT_NE(sensor, nullptr);
            EXPECT_TRUE(sensor->GetComponent<eng::Collider>()->isTrigger);
            EXPECT_EQ(sensor->Layer(), GameLayers::CAR_SENSOR);
            EXPECT_EQ(car->Object().Layer(), GameLayers::CAR);
        }
        EXPECT_TRUE(controller.carChasisMat && controller.carChassisMesh && controller.carEngineAS &&
                    controller.carExplodeAS);
        EXPECT_TRUE(human.engineAS && human.collisionAS && human.skidAS);
        ASSERT_TRUE(controller.crownObj && controller.shieldObj);
        EXPECT_FALSE(controller.crownObj->activeSelf());
        EXPECT_FALSE(controller.shieldObj->activeSelf());
        ASSERT_TRUE(rival.shieldObj);
        EXPECT_FALSE(rival.shieldObj->activeSelf());
        EXPECT_TRUE(rival.carController->playerNameText);
        EXPECT_EQ(static_cast<uint32_t>(rival.obstaclesLayers), GameLayers::RIVAL_OBSTACLES);
        f.scene().Destroy(human.Object());
        f.scene().Destroy(rival.Object());
        f.Frames(1);
    }
}

TEST(MatchContent, CarsRestAtTheirModelsHeight) {
    CarFixture f;
    std::vector<CarMovement*> cars;
    for (int i = 0; i < 16; ++i) {
        const float y = DataCollection::CARS_Y_POSITION[static_cast<size_t>(i)];
        cars.push_back(&f.Rival(i, {static_cast<float>(i) * 6 - 45, y, 0}));
    }
    f.Frames(90);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(cars[static_cast<size_t>(i)]->GetTransform().position().y,
                    DataCollection::CARS_Y_POSITION[static_cast<size_t>(i)], 0.04f)
            << i;
}

TEST(MatchContent, TuningFollowsTheRatings) {
    CarFixture f;
    std::vector<PlayerCarMovement*> humans;
    std::vector<AICarMovement*> rivals;
    for (int i = 0; i < 16; ++i) {
        humans.push_back(&f.Human(i, {static_cast<float>(i) * 6 - 45, 2, 0}));
        rivals.push_back(&f.Rival(i, {static_cast<float>(i) * 6 - 45, 2, 20}));
    }
    const auto& speed = DataCollection::PLAYER_CARS_SPEED;
    const auto& drift = DataCollection::PLAYER_CARS_DRIFT;
    for (size_t a = 0; a < 16; ++a)
        for (size_t b = 0; b < 16; ++b) {
            if (speed[a] > speed[b]) {
                EXPECT_GT(humans[a]->speed, humans[b]->speed) << a << " " << b;
                EXPECT_GT(rivals[a]->speed, rivals[b]->speed) << a << " " << b;
            }
            if (drift[a] > drift[b]) {
                EXPECT_GT(humans[a]->driftAngle, humans[b]->driftAngle) << a << " " << b;
            }
        }
    for (size_t i = 0; i < 16; ++i) {
        // A rival is a touch slower than the human's version of its model.
        EXPECT_LT(rivals[i]->speed, humans[i]->speed) << i;
        EXPECT_GE(humans[i]->speed, 12) << i;
        EXPECT_LE(humans[i]->speed, 18) << i;
        // The turn at top speed closes a circle of radius 3.8 to 6.2 at 60 frames per second
        // (the human's car adds one degree per frame when it starts).
        const float perSecond = (humans[i]->rotateSpeed + 1) * 60 * eng::DEG2RAD;
        const float radius = humans[i]->speed / perSecond;
        EXPECT_GE(radius, 3.7f) << i;
        EXPECT_LE(radius, 6.3f) << i;
    }
}

TEST(MatchContent, EachRoundHoldsItsArenaAndMarkers) {
    const int rivals[] = {9, 11, 13};
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        CarFixture f;
        f.state->SetCurrentRoundIndex(round);
        GameController* loaded = LoadRound(round);
        ASSERT_NE(loaded, nullptr);
        GameController& match = *loaded;
        EXPECT_EQ(match.aiCarPositionsList.size(), static_cast<size_t>(rivals[round]));
        EXPECT_EQ(match.gameAICars.size(), 16u);
        EXPECT_EQ(match.gamePlayerCars.size(), 16u);
        for (auto& t : match.gameAICars) EXPECT_TRUE(t);
        EXPECT_TRUE(match.playerCarPosition && match.carsParent && match.environmentTrack);
        EXPECT_GE(match.playerRespawnOptions.size(), 3u);
        EXPECT_TRUE(match.trackHoleObj && match.obstacleColliderObj && match.deepColliderObj);
        EXPECT_FALSE(match.obstacleColliderObj->activeSelf());
        EXPECT_FALSE(match.deepColliderObj->activeSelf());
        EXPECT_FALSE(match.existingColliderObjList.empty());
        ASSERT_GE(match.tempTargets.size(), 4u);
        for (auto& t : match.tempTargets) {
            EXPECT_TRUE(t->CompareTag(GameConstants::TAG_TEMP_TARGET));
            ASSERT_NE(t->GetComponent<eng::Collider>(), nullptr);
            EXPECT_TRUE(t->GetComponent<eng::Collider>()->isTrigger);
        }
        // Rival markers stand apart, so that no two rivals start inside each other.
        for (size_t a = 0; a < match.aiCarPositionsList.size(); ++a)
            for (size_t b = a + 1; b < match.aiCarPositionsList.size(); ++b)
                EXPECT_GT(eng::Distance(match.aiCarPositionsList[a]->GetTransform().position(),
                                        match.aiCarPositionsList[b]->GetTransform().position()),
                          6.0f);
        for (const char* tag : {"Wall", "Dip", "Field", "UnderGround"})
            EXPECT_FALSE(f.scene().FindObjectsWithTag(tag).empty()) << tag;
        // No car starts in or next to a dip, and no chase point lures rivals into one.
        std::vector<std::pair<eng::Vec3, float>> starts{
            {match.playerCarPosition->GetTransform().position(), 4.5f}};
        for (auto& m : match.aiCarPositionsList) starts.push_back({m->GetTransform().position(), 4.5f});
        for (auto& m : match.playerRespawnOptions) starts.push_back({m->GetTransform().position(), 4.5f});
        for (auto& t : match.tempTargets) starts.push_back({t->GetTransform().position(), 3.5f});
        for (eng::GameObject* dip : f.scene().FindObjectsWithTag("Dip"))
            for (auto& [at, clearance] : starts) {
                eng::Vec3 d = dip->GetTransform().position() - at;
                EXPECT_GE(std::hypot(d.x, d.z), clearance) << at.x << "," << at.z;
            }
    }
}

// A car any part of which is inside an attractor's pull is dragged towards it, also while it
// stands in the lobby, and the pull lies over a dip: every start and respawn marker keeps the
// longest car's length clear of every pull, so that no car dies before the match starts; the car
// brought back after a continue, which drives off at once, starts wholly outside them.
TEST(MatchContent, EveryCarStartsACarsLengthClearOfEveryPull) {
    CarFixture f;
    float carLength = 0;
    for (int i = 0; i < 16; ++i) {
        eng::GameObject& car = f.Car("ai", i, {8.0f * static_cast<float>(i), 0.75f, 60}, 0);
        if (auto* body = car.GetComponent<eng::BoxCollider>()) carLength = std::max(carLength, body->size.z);
    }
    ASSERT_GT(carLength, 4.0f);
    int pullsSeen = 0;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        f.state->SetCurrentRoundIndex(round);
        GameController* loaded = LoadRound(round);
        ASSERT_NE(loaded, nullptr);
        GameController& match = *loaded;
        std::vector<std::pair<eng::GameObject*, float>> starts{{match.playerCarPosition.Get(), carLength}};
        for (auto& m : match.aiCarPositionsList) starts.push_back({m.Get(), carLength});
        for (auto& m : match.playerRespawnOptions) starts.push_back({m.Get(), carLength / 2});
        std::vector<Attractor*> pulls;
        match.Object().GetComponentsInChildren<Attractor>(pulls);
        pullsSeen += static_cast<int>(pulls.size());
        for (Attractor* pull : pulls) {
            const auto* zone = pull->GetComponent<eng::SphereCollider>();
            ASSERT_NE(zone, nullptr);
            const float reach = zone->radius * pull->GetTransform().lossyScale().x;
            const eng::Vec3 centre = pull->GetTransform().position();
            for (auto [start, clearance] : starts) {
                ASSERT_NE(start, nullptr);
                const eng::Vec3 at = start->GetTransform().position();
                EXPECT_GE(std::hypot(at.x - centre.x, at.z - centre.z) - reach, clearance)
                    << start->Name() << " at " << at.x << "," << at.z;
            }
        }
        f.scene().Destroy(match.Object());
        f.Frames(1);
    }
    EXPECT_GE(pullsSeen, 3) << "the rounds have lost their pulls";
}

// The track carries a car anywhere on it until the hole opens; once the game has opened it (the
// barrier and its ring on, the cover off) a car still stands on the ring around the hole, and
// falls through the hole to the ground below.
TEST(MatchContent, TheTrackHoldsCarsUntilTheHoleOpensAndThenOnlyAroundIt) {
    struct Arena {
        float radius, hole;
    };
    const Arena arenas[] = {{22, 4.5f}, {25, 5.5f}, {28, 7.0f}};
    const float angles[] = {0, 37, 111, 200, 300, 355};
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        CarFixture f;
        f.scene().Find("Floor")->SetActive(false);  // the fixture's own floor would hide the hole
        GameController* loaded = LoadRound(round);
        ASSERT_NE(loaded, nullptr);
        GameController& match = *loaded;
        const Arena a = arenas[round];
        // Height of what a car standing at (radius, angle) would rest on; far below when nothing.
        auto groundAt = [](float radius, float angle) {
            const eng::Vec3 at = eng::Euler(0, angle, 0) * eng::Vec3(0, 0, radius);
            eng::RaycastHit hit;
            if (!eng::Raycast({at.x, 5, at.z}, {0, -1, 0}, 40, 1u << GameLayers::DEFAULT, &hit))
                return -100.0f;
            return hit.point.y;
        };
        // Where a car stands with the hole closed and open, from the centre out past the edge.
        struct Spot {
            const char* where;
            float radius;
            bool standsClosed, standsOpen;
        };
        const Spot spots[] = {
            {"at the centre", 0, true, false},
            {"half-way to the hole's rim", a.hole * 0.5f, true, false},
            {"just inside the hole's rim", a.hole - 0.5f, true, false},
            {"just outside the hole's rim", a.hole + 0.5f, true, true},
            {"mid-way on the ring", (a.hole + a.radius) / 2, true, true},
            {"just inside the edge", a.radius - 0.5f, true, true},
            {"past the edge", a.radius + 1.0f, false, false},
        };
        for (bool open : {false, true}) {
            // As the game opens it: the barrier rises, the bottom comes, the piece and the cover go.
            if (open) OpenTheHole(match);
            for (const Spot& spot : spots)
                for (float angle : angles) {
                    SCOPED_TRACE(std::string(open ? "open, " : "closed, ") + spot.where + " at " +
                                 std::to_string(angle));
                    if (open ? spot.standsOpen : spot.standsClosed)
                        EXPECT_NEAR(groundAt(spot.radius, angle), 0.0f, 0.05f);
                    else
                        EXPECT_LT(groundAt(spot.radius, angle), -5.0f);
                }
        }
    }
}

}  // namespace

// The car brought back after a continue takes the start marker's heading at whichever respawn
// marker is free, and drives off before the player can steer: from every marker, with the hole
// closed or open, the fastest and the widest car driving straight on stay in play for 3 s.
TEST(MatchContent, ACarBroughtBackDrivesStraightOnForThreeSecondsFromEveryRespawnMarker) {
    int fastest = 0, widest = 0;
    {
        CarFixture f;
        float topSpeed = 0, width = 0;
        for (int i = 0; i < 16; ++i) {
            eng::GameObject& car = f.Car("human", i, {8.0f * static_cast<float>(i), 0.75f, 60}, 0);
            const float speed = car.GetComponent<PlayerCarMovement>()->speed;
            if (speed > topSpeed) topSpeed = speed, fastest = i;
            if (auto* body = car.GetComponent<eng::BoxCollider>(); body && body->size.x > width)
                width = body->size.x, widest = i;
        }
    }
    for (int round = 0; round < 3; ++round) {
        for (bool holeOpen : {false, true}) {
            SCOPED_TRACE(std::string("round ") + std::to_string(round) + (holeOpen ? ", hole open" : ""));
            CarFixture f;
            f.scene().Find("Floor")->SetActive(false);
            GameController* loaded = LoadRound(round);
            ASSERT_NE(loaded, nullptr);
            GameController& match = *loaded;
            f.Frames(1);  // the match sets up and places the human's car on its start marker
            for (eng::Transform* car : match.carsParent->GetTransform().Children())
                f.scene().Destroy(car->Object());
            if (holeOpen) OpenTheHole(match);
            f.Frames(1);
            ASSERT_GE(match.playerRespawnOptions.size(), 3u);
            for (auto& marker : match.playerRespawnOptions) {
                for (int model : {fastest, widest}) {
                    const eng::Vec3 at = marker->GetTransform().position();
                    SCOPED_TRACE(marker->Name() + " at " + std::to_string(at.x) + "," + std::to_string(at.z) +
                                 ", car " + std::to_string(model));
                    eng::GameObject& car = f.Car("human", model, at, 0);
                    car.GetTransform().SetPosition(
                        {at.x, DataCollection::CARS_Y_POSITION[static_cast<size_t>(model)], at.z});
                    car.GetTransform().SetRotation(match.playerCarPosition->GetTransform().rotation());
                    car.GetTransform().SetParent(&match.carsParent->GetTransform(), true);
                    auto& movement = *car.GetComponent<PlayerCarMovement>();
                    GameController::gameStarted = true;
                    for (int i = 0; i < 3 * 60 && !movement.isDead; ++i) f.Frames(1);
                    EXPECT_FALSE(movement.isDead);
                    EXPECT_GT(car.GetTransform().position().y, -1.0f) << "fell off the track";
                    GameController::gameStarted = false;
                    f.scene().Destroy(car);
                    f.Frames(1);
                }
            }
        }
    }
}

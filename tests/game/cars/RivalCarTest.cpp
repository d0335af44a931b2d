#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "engine/core/Log.h"
#include "engine/render/Material.h"
#include "engine/ui/Text.h"
#include "game/cars/CarElimination.h"
#include "game/data/DataCollection.h"
#include "tests/game/cars/CarFixture.h"

namespace {

using namespace kurvo;
using test::CarFixture;

TEST(RivalCar, StartsWithATargetAChaseAngleFromItsRangeAndItsOwnColour) {
    CarFixture f;
    AICarMovement& b = f.Rival(0, {10, 0.75f, 0});
    f.Frames(1);
    AICarMovement& a = f.Rival(0, {0, 0.75f, 0});
    a.Object().SetName("Garden Rose");
    f.Frames(1);
    ASSERT_EQ(f.match->gamePlayCarList.size(), 2u);
    EXPECT_TRUE(a.targetPlayer);
    EXPECT_NE(a.targetPlayer.Get(), &a.Object());
    EXPECT_GE(a.chaseAngle, a.chaseAngleRange.x);
    EXPECT_LE(a.chaseAngle, a.chaseAngleRange.y);
    EXPECT_EQ(a.carController->playerNameText->text(), "Garden Rose");
    // Each rival keeps the colour drawn for it, in its own copy of the shared chassis material.
    ASSERT_FALSE(a.carChasisMaterials.empty());
    EXPECT_NE(a.carChasisMaterials[0], b.carChasisMaterials[0]);
    EXPECT_EQ(a.carChasisMaterials[0]->color, a.defaultChasisColors[0]);
    bool fromOptions = false;
    for (const eng::Color& c : DataCollection::CAR_COLOR_OPTIONS)
        fromOptions |= c == a.defaultChasisColors[0];
    EXPECT_TRUE(fromOptions);
}

// With one other car left a rival always chases it: a point on the track would only put off the
// end of the match. With more cars the round's share of picks goes to cars, never to the rival
// itself nor to a car already gone.
TEST(RivalCar, NeverTargetsItselfAndWithTwoCarsLeftTakesTheOther) {
    struct Case {
        const char* what;
        int round;
        bool thirdCar, staleEntry;
        int low, high;  // picks of 2000 that end on a car
    };
    // With three cars a share s of the draws goes to cars, a third of those to the rival itself
    // and is drawn again: 2s/3 of 1 - s/3 of the picks end on the other car. Rounds 1 and 2 show
    // a share turned round (1 - s), which round 0's one half would hide.
    const Case cases[] = {
        {"two cars", 0, false, false, 2000, 2000},
        {"two cars and a stale entry", 0, false, true, 2000, 2000},
        {"three cars, round 0", 0, true, false, 700, 900},    // 800; turned round the same
        {"three cars, round 1", 1, true, false, 900, 1100},   // 1000; turned round 615
        {"three cars, round 2", 2, true, false, 1117, 1317},  // 1217; turned round 444
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CarFixture f;
        f.state->SetCurrentRoundIndex(c.round);
        AICarMovement& a = f.Rival(0, {0, 0.75f, 0});
        AICarMovement& b = f.Rival(1, {10, 0.7f, 0});
        if (c.thirdCar) f.Rival(2, {-10, 0.85f, 0});
        if (c.staleEntry) {
            eng::GameObject& gone = f.scene().CreateObject("Gone");
            f.match->gamePlayCarList.emplace_back(gone);
            f.scene().Destroy(gone);
        }
        f.Frames(1);
        int cars = 0;
        for (int i = 0; i < 2000; ++i) {
            a.AssignTargetPlayer();
            ASSERT_TRUE(a.targetPlayer);
            ASSERT_NE(a.targetPlayer.Get(), &a.Object());
            if (a.targetPlayer->CompareTag("Enemy")) {
                if (!c.thirdCar) {
                    EXPECT_EQ(a.targetPlayer.Get(), &b.Object());
                }
                ++cars;
            }
        }
        EXPECT_GE(cars, c.low);
        EXPECT_LE(cars, c.high);
    }
}

TEST(RivalCar, AloneItHeadsForASafePlaceAndSaysSo) {
    CarFixture f;
    std::vector<std::string> lines;
    int recorder = eng::Log::AddRecorder([&](const std::string& line) { lines.push_back(line); });
    AICarMovement& a = f.Rival(0);
    f.Frames(1);
    eng::Log::RemoveRecorder(recorder);
    EXPECT_FALSE(a.targetPlayer);
    EXPECT_EQ(a.targetPosition, f.match->FindSafePlaceForSpawning());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "no cars in game now, you are the winner!");
}

TEST(RivalCar, WaitsFourTenthsOfASecondBeforeDrivingOrSteering) {
    CarFixture f;
    AICarMovement& a = f.Rival(0);
    AICarMovement& b = f.Rival(0, {30, 0.75f, 0});  // to the right: a rival there turns toward it
    f.Frames(1);
    a.targetPlayer = b.Object();
    a.chaseAngle = 0;
    GameController::gameStarted = true;
    f.Frames(19, 0.02f);  // 0.38 s
    EXPECT_EQ(a.appliedSpeed, 0);
    EXPECT_NEAR(CarFixture::Yaw(a.Object()), 0, 1e-3f);
    f.Frames(3, 0.02f);
    EXPECT_GT(a.appliedSpeed, 0);
    EXPECT_GT(CarFixture::Yaw(a.Object()), 0);
}

TEST(RivalCar, LevelsFromFourteenAddMassSpeedAndTurn) {
    struct Case {
        int level;
        float mass, speed, rotate;
    };
    const Case cases[] = {{1, 0, 0, 0}, {13, 0, 0, 0}, {14, 0.1f, 0.5f, 0.25f}, {20, 0.7f, 3.5f, 1.75f}};
    for (const Case& c : cases) {
        CarFixture f;
        f.state->SetCurrentLevelNumber(1);
        AICarMovement& plain = f.Rival(5);
        f.state->SetCurrentLevelNumber(c.level);
        AICarMovement& boosted = f.Rival(5, {10, 0.9f, 0});
        EXPECT_NEAR(boosted.myBody->mass() - plain.myBody->mass(), c.mass, 1e-5f) << c.level;
        EXPECT_NEAR(boosted.speed - plain.speed, c.speed, 1e-5f) << c.level;
        EXPECT_NEAR(boosted.rotateSpeed - plain.rotateSpeed, c.rotate, 1e-5f) << c.level;
    }
}

// A rival facing +z with a chase target and, optionally, obstacles beside its nose.
struct SteeringCase : CarFixture {
    AICarMovement& car = Rival(0);
    SteeringCase() {
        Frames(1);
        car.targetPlayer.Reset();
        car.chaseAngle = 0;
        car.elapsedEngineStartWaiting = 1;  // past the start wait
    }
    void Obstacle(float x) {
        eng::GameObject& o = scene().CreateObject("Post");
        o.SetLayer(GameLayers::OBSTACLE);
        o.GetTransform().SetPosition({x, 1, 2.5f});
        o.AddComponent<eng::BoxCollider>().size = {0.4f, 2, 0.4f};
    }
    // The direction of one steering decision, read from the body's turn.
    float Decide(eng::Vec3 target) {
        car.targetPosition = target;
        Frames(1, 0.02f);  // the posts join the world
        const float before = Yaw(car.Object());
        car.TakeTurn();
        const float turn = Yaw(car.Object()) - before;
        return turn > 1e-3f ? 1.0f : (turn < -1e-3f ? -1.0f : 0.0f);
    }
};

TEST(RivalCar, ProbeRaysTurnAwayAndTheRightRayComesFirst) {
    struct Case {
        const char* what;
        bool rightPost, leftPost;
        eng::Vec3 target;
        float expected;
    };
    const Case cases[] = {
        {"both rays hit: the right one wins", true, true, {0, 0.75f, 20}, -1},
        {"left ray hits", false, true, {0, 0.75f, 20}, 1},
        {"avoiding replaces chasing", true, false, {20, 0.75f, 5}, -1},
        {"nothing ahead: chase to the left", false, false, {-20, 0.75f, 5}, -1},
    };
    for (const Case& c : cases) {
        SteeringCase s;
        if (c.rightPost) s.Obstacle(1.2f);
        if (c.leftPost) s.Obstacle(-1.2f);
        EXPECT_EQ(s.Decide(c.target), c.expected) << c.what;
    }
}

// A rival driving into a pillar, its target beyond it: the rays must not hand it back and forth
// with its nose on the pillar, nor miss the pillar the car's side leans on (a ray cast from
// inside a body sees nothing), or the rival stays there for the rest of the match.
TEST(RivalCar, ARivalAgainstAPillarGetsRoundIt) {
    struct Case {
        const char* what;
        int model;
        bool grown;
        float pillarAngle, pillarDistance;  // from the car's heading, degrees to the right
        float targetAngle, chaseAngle;
    };
    const Case cases[] = {
        {"a grown jeep's nose on the pillar, target to the right", 2, true, -20, 3.2f, 64, 4.38f},
        {"a grown jeep's nose on the pillar, target to the left", 2, true, 20, 3.2f, -64, 4.38f},
        {"nose on the pillar's right edge, target to the right", 0, false, -10, 3.0f, 75, 0},
        {"nose on the pillar, target beyond it", 0, false, -5, 3.0f, 10, 10},
        {"the right side leaning on it, target to the right", 0, false, 70, 2.4f, 80, 0},
        {"the left side leaning on it, target to the left", 0, false, -70, 2.4f, -80, 0},
    };
    auto at = [](float angle, float distance) {
        const float a = angle * eng::DEG2RAD;
        return eng::Vec3(std::sin(a) * distance, 0, std::cos(a) * distance);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CarFixture f;
        AICarMovement& car =
            f.Rival(c.model, {0, DataCollection::CARS_Y_POSITION[static_cast<size_t>(c.model)], 0});
        f.Frames(1);
        car.targetPlayer.Reset();
        car.elapsedEngineStartWaiting = 1;
        car.appliedSpeed = car.speed;
        car.chaseAngle = c.chaseAngle;
        if (c.grown) {
            GrowCar(car.Object());
            car.detectDistance += 0.25f;
        }
        eng::GameObject& pillar = f.scene().CreateObject("Pillar");
        pillar.SetLayer(GameLayers::OBSTACLE);
        pillar.GetTransform().SetPosition(at(c.pillarAngle, c.pillarDistance) + eng::Vec3(0, 0.75f, 0));
        auto& shape = pillar.AddComponent<eng::CylinderCollider>();
        shape.radius = 1.4f;
        shape.height = 1.5f;
        const eng::Vec3 target = at(c.targetAngle, 30) + eng::Vec3(0, 0.75f, 0);
        car.targetPosition = target;
        GameController::gameStarted = true;
        float nearest = 1e9f;
        for (int i = 0; i < 15 * 50; ++i) {
            f.Frames(1, 0.02f);
            const eng::Vec3 p = car.GetTransform().position();
            nearest = std::min(nearest, std::hypot(p.x - target.x, p.z - target.z));
        }
        EXPECT_LT(nearest, 4.0f) << "the rival never got round the pillar to its target";
    }
}

// The last rival and the human alone in the arena: the rival has to come at the human, whether
// the human drives round in circles or stands pressed against a pillar, or the match never ends.
TEST(RivalCar, InADuelTheLastRivalReachesTheOtherCar) {
    struct Case {
        const char* what;
        bool circling;
    };
    const Case cases[] = {{"the human drives round in circles", true},
                          {"the human is pressed against a pillar", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CarFixture f;
        PlayerCarMovement& human = f.Human(0, {0, 0.75f, 0});
        AICarMovement& rival = f.Rival(0, {-14, 0.75f, -10}, 90);
        if (!c.circling) {
            eng::GameObject& pillar = f.scene().CreateObject("Pillar");
            pillar.SetLayer(GameLayers::OBSTACLE);
            pillar.GetTransform().SetPosition({0, 0.75f, 3.2f});
            auto& shape = pillar.AddComponent<eng::CylinderCollider>();
            shape.radius = 1.4f;
            shape.height = 1.5f;
        }
        f.Frames(1);
        ASSERT_EQ(f.match->gamePlayCarList.size(), 2u);
        f.input.SetPointer(c.circling, {1200, 300});
        GameController::gameStarted = true;
        bool met = false;
        for (int i = 0; i < 60 * 60 && !met; ++i) {
            f.Frames(1);
            met = rival.lastCollidedEnemy.Get() == &human.Object();
        }
        EXPECT_TRUE(met) << "the rival never reached the human in a minute";
    }
}

TEST(RivalCar, ProbeRaysNeverTurnWithoutAMaskOrWhenSwitchedOff) {
    for (int k = 0; k < 2; ++k) {
        SteeringCase s;
        s.Obstacle(1.2f);
        s.Obstacle(-1.2f);
        if (k == 0)
            s.car.obstaclesLayers = 0;
        else
            s.car.avoidObstacles = false;
        EXPECT_EQ(s.Decide({0, 0.75f, 30}), 0) << k;
    }
}

TEST(RivalCar, ChasesOnlyOutsideItsChaseAngleAndBeyondTheSideThreshold) {
    struct Case {
        const char* what;
        float chaseAngle;
        eng::Vec3 target;
        float expected;
    };
    const Case cases[] = {
        {"inside the chase angle", 20, {3, 0.75f, 10}, 0},  // about 17 degrees off
        {"outside it", 10, {3, 0.75f, 10}, 1},
        {"straight behind", 0, {0.2f, 0.75f, -10}, 0},
        {"behind, beyond the threshold", 0, {-0.3f, 0.75f, -10}, -1},
    };
    for (const Case& c : cases) {
        SteeringCase s;
        s.car.chaseAngle = c.chaseAngle;
        EXPECT_EQ(s.Decide(c.target), c.expected) << c.what;
    }
}

TEST(RivalCar, ReplacesATargetAfterEightSecondsOrWhenItDies) {
    CarFixture f;
    AICarMovement& a = f.Rival(0, {0, 0.75f, 0});
    AICarMovement& b = f.Rival(1, {40, 0.7f, 0});
    AICarMovement& c = f.Rival(2, {-40, 0.85f, 0});
    f.Frames(1);
    a.avoidObstacles = false;
    GameController::gameStarted = true;
    a.targetPlayer = b.Object();
    b.isDead = true;
    c.isDead = false;
    f.Frames(22, 0.02f);  // past the start wait: the dead target is dropped at once
    EXPECT_NE(a.targetPlayer.Get(), &b.Object());
    b.isDead = false;
    // A target no pick can return, so that the replacement shows in the target itself.
    eng::GameObject& decoy = f.scene().CreateObject("Decoy");
    a.targetPlayer = decoy;
    a.elapsedTargetFollowTime = 7.9f;
    f.Frames(4, 0.02f);
    EXPECT_EQ(a.targetPlayer.Get(), &decoy) << "kept until eight seconds are over";
    f.Frames(2, 0.02f);
    eng::GameObject* picked = a.targetPlayer.Get();
    EXPECT_NE(picked, &decoy);
    EXPECT_TRUE(picked == &b.Object() || picked == &c.Object() || picked == f.match->tempTargets[0].Get());
    EXPECT_LT(a.elapsedTargetFollowTime, 1.0f);  // counting from zero again
}

}  // namespace

namespace {

// A rival driven against a wall its probes cannot see stands still; it then backs off, turning,
// at half the speed it was driven at, and drives on once it is free.
TEST(RivalCar, ARivalHeldAgainstAWallBacksOffAtHalfItsSpeed) {
    CarFixture f;
    AICarMovement& car = f.Rival(0, {0, 0.75f, 0});
    eng::GameObject& wall = f.scene().CreateObject("Wall");
    wall.GetTransform().SetPosition({0, 0.75f, 3.5f});
    wall.AddComponent<eng::BoxCollider>().size = {8, 1.5f, 1};
    f.Frames(1);
    car.targetPlayer.Reset();
    car.targetPosition = {0, 0.75f, 100};
    car.chaseAngle = 30;
    car.elapsedEngineStartWaiting = 1;
    car.appliedSpeed = car.speed;
    GameController::gameStarted = true;
    int backing = 0;
    float slowest = 1e9f, fastest = 0;
    for (int i = 0; i < 3 * 50; ++i) {
        f.Frames(1, 0.02f);
        const eng::Vec3 v = car.myBody->velocity();
        const float speed = std::hypot(v.x, v.z);
        // Backwards faster than the bounce off the wall.
        if (glm::dot(v, car.GetTransform().forward()) >= 0 || speed < 0.1f * car.speed) continue;
        ++backing;
        slowest = std::min(slowest, speed);
        fastest = std::max(fastest, speed);
    }
    ASSERT_GT(backing, 10) << "the rival never backed off the wall";
    EXPECT_NEAR(slowest, 0.5f * car.speed, 0.05f * car.speed);
    EXPECT_NEAR(fastest, 0.5f * car.speed, 0.05f * car.speed);
}

}  // namespace

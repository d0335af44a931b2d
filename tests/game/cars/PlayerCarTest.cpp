/*
 * Runs shipped car templates in the engine frame by frame and checks steering, speed, sounds, skid
 * marks, chassis colour and what the car's start does to the match. A test builds a fixture, makes
 * a car, runs one frame so that it starts, and then usually sets gameStarted so that it may drive.
 * From there it sets the pointer, advances some frames and reads the car's fields, body, audio
 * sources or trails. The match flags are static; the fixture resets them when it goes away, so a
 * fresh fixture gives each case a clean start.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/TrailRenderer.h"
#include "game/data/DataCollection.h"
#include "game/data/DataStorage.h"
#include "game/data/GameConstants.h"
#include "tests/game/cars/CarFixture.h"

namespace {

using namespace kurvo;
using test::CarFixture;

// Brings an angle into -180 up to but not including 180, so turns can be compared and added: 350
// gives 890, then 170, then -10. fmod keeps the sign of its input, so this holds only for angles
// from -540 up.
float Wrapped(float degrees) {
    float d = std::fmod(degrees + 540.0f, 360.0f) - 180.0f;
    return d;
}

// The human's car started in a match under way.
PlayerCarMovement& StartedHuman(CarFixture& f) {
    // The car's first frame runs while gameStarted is still false, so it starts without driving,
    // and the tests count their frames from a car at rest.
    PlayerCarMovement& car = f.Human(0);
    f.Frames(1);
    GameController::gameStarted = true;
    return car;
}

TEST(PlayerCar, StartsRegisteredWithItsRankAndOneMoreDegreeOfTurn) {
    CarFixture f;
    PlayerCarMovement& car = f.Human(0);
    // Read before the first frame, because the car's start is what adds the degree.
    const float templateTurn = car.rotateSpeed;
    f.Frames(1);
    EXPECT_EQ(PlayerCarController::Instance()->carMovement.Get(), &car);
    EXPECT_EQ(f.match->playerCarObject.Get(), &car);
    ASSERT_EQ(f.match->gamePlayCarList.size(), 1u);
    EXPECT_EQ(f.match->gamePlayCarList[0].Get(), &car.Object());
    EXPECT_EQ(f.state->PlayerCarRank(), 0);  // counted before this car joined the list
    EXPECT_FLOAT_EQ(car.rotateSpeed, templateTurn + 1);
    EXPECT_FLOAT_EQ(PlayerCarController::Instance()->halfScreenWidth, 640);
}

TEST(PlayerCar, NeitherTurnsNorMovesBeforeTheMatchStarts) {
    CarFixture f;
    PlayerCarMovement& car = f.Human(0);
    // Held well into the right half for 60 frames, so a car that listened too early would show a
    // clear turn. Height is not checked, since the body may settle on the floor.
    f.input.SetPointer(true, {1200, 300});
    f.Frames(60);
    EXPECT_NEAR(CarFixture::Yaw(car.Object()), 0, 1e-3f);
    EXPECT_EQ(car.appliedSpeed, 0);
    eng::Vec3 p = car.GetTransform().position();
    EXPECT_NEAR(p.x, 0, 1e-3f);
    EXPECT_NEAR(p.z, 0, 1e-3f);
}

TEST(PlayerCar, PointerHalvesSteerWithTheMiddleColumnOnTheLeft) {
    struct Case {
        bool held;
        float x;
        float turn;  // in units of rotateSpeed
    };
    const Case cases[] = {{true, 640, -1}, {true, 0, -1}, {true, 641, 1}, {true, 1279, 1}, {false, 1000, 0}};
    for (const Case& c : cases) {
        // A new fixture for each row, so the yaw starts at 0 and one frame's turn can be read off
        // directly.
        CarFixture f;
        PlayerCarMovement& car = StartedHuman(f);
        // Set after the start, which would otherwise add its extra degree: one frame then turns
        // exactly 2 degrees or none.
        car.rotateSpeed = 2;
        f.input.SetPointer(c.held, {c.x, 300});
        f.Frames(1);
        EXPECT_NEAR(CarFixture::Yaw(car.Object()), 2 * c.turn, 1e-3f) << c.x << " held " << c.held;
    }
}

// The turn does not scale with the frame time: at 1.5 degrees a frame, one second turns 45 degrees
// at 30 frames and 90 at 60. Scaling it by time would change how the car handles and fail here.
TEST(PlayerCar, TurnsByItsRotateSpeedOncePerRenderedFrame) {
    const int rates[] = {30, 60};
    float perSecond[2];
    for (int k = 0; k < 2; ++k) {
        CarFixture f;
        PlayerCarMovement& car = StartedHuman(f);
        car.rotateSpeed = 1.5f;
        f.input.SetPointer(true, {1000, 300});
        float turned = 0;
        float last = CarFixture::Yaw(car.Object());
        for (int frame = 0; frame < rates[k]; ++frame) {
            f.Frames(1, 1.0f / static_cast<float>(rates[k]));
            float now = CarFixture::Yaw(car.Object());
            // Adding wrapped differences keeps the sum right even if the yaw jumps from 180 to
            // -180.
            turned += Wrapped(now - last);
            last = now;
        }
        perSecond[k] = turned;
        EXPECT_NEAR(turned, 1.5f * static_cast<float>(rates[k]), 0.05f) << rates[k];
    }
    EXPECT_NEAR(perSecond[1], 2 * perSecond[0], 0.1f);
}

// The drift yaw of the base, the lean of the chassis and the steer of a front wheel go on from
// the pose each part has, also when something other than the steering turned it last.
TEST(PlayerCar, SteeringStraightensThePartsFromWhereverTheyWereTurned) {
    CarFixture f;
    PlayerCarMovement& car = StartedHuman(f);
    f.input.SetPointer(true, {1000, 300});
    // Steering right first gives the parts a pose of their own to remember; the test then
    // overwrites it and lets go of the pointer.
    f.Frames(30);
    f.input.SetPointer(false, {1000, 300});
    struct Case {
        const char* part;
        eng::Transform& t;
        int axis;
    } cases[] = {
        {"base", car.carBase->GetTransform(), 1},
        {"chassis", car.chassis->GetTransform(), 2},
        {"front wheel", car.wheels[0]->GetTransform(), 1},
    };
    for (const Case& c : cases) {
        eng::Vec3 turned(0);
        turned[c.axis] = -60;  // further than the steering ever turns a part
        c.t.SetLocalEulerAngles(turned);
    }
    f.Frames(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        // An angle reported as 300 is wrapped back to -60 before the comparison.
        const float now = Wrapped(c.t.localEulerAngles()[c.axis]);
        // Straightening from there, not from the pose the steering itself left.
        EXPECT_GT(now, -60.0f);
        // One frame may straighten only part of the way. A part that went on from a remembered
        // steering pose would land above -50 at once.
        EXPECT_LT(now, -50.0f);
    }
}

TEST(PlayerCar, WaitsAFifthOfASecondSteeringThenAcceleratesToItsSpeed) {
    CarFixture f;
    PlayerCarMovement& car = StartedHuman(f);
    f.input.SetPointer(true, {100, 300});
    // 0.16 s: still waiting, but already turning.
    f.Frames(8, 0.02f);
    EXPECT_EQ(car.appliedSpeed, 0);
    EXPECT_LT(CarFixture::Yaw(car.Object()), -1);
    f.input.ReleasePointer();
    // From the wait's end the speed climbs by 10 per second.
    f.Frames(12, 0.02f);  // 0.4 s
    // 20 frames of 0.02 s have passed, 0.4 s in all. Less the 0.2 s wait, that leaves 0.2 s at 10
    // per second, so 2. One physics step adds 0.2, so the tolerance allows for one step more or
    // less.
    EXPECT_NEAR(car.appliedSpeed, 2.0f, 0.21f);
    f.Frames(50, 0.02f);  // 1.4 s
    // Now 1.4 s in all: 1.2 s of acceleration gives 12.
    EXPECT_NEAR(car.appliedSpeed, 12.0f, 0.21f);
    eng::Vec3 v = car.myBody->velocity();
    // Height is left out, because only the speed along the ground follows appliedSpeed.
    EXPECT_NEAR(eng::Magnitude(eng::Vec3(v.x, 0, v.z)), car.appliedSpeed, 0.05f);
    f.Frames(200, 0.02f);
    EXPECT_FLOAT_EQ(car.appliedSpeed, car.speed);
}

TEST(PlayerCar, TheWinnerStandsStillAndIgnoresThePointer) {
    CarFixture f;
    PlayerCarMovement& car = StartedHuman(f);
    f.Frames(60);
    // The car must really be moving first, or standing still afterwards would prove nothing.
    ASSERT_GT(car.appliedSpeed, 1);
    PlayerCarController::isHumanPlayerWinner = true;
    f.input.SetPointer(true, {1200, 300});
    // Taken before the first frame as winner, so even that frame may not turn the car. The
    // position is taken one frame later, once the car has been stopped.
    const float yaw = CarFixture::Yaw(car.Object());
    f.Frames(1);
    const eng::Vec3 at = car.GetTransform().position();
    for (int i = 0; i < 20; ++i) {
        f.Frames(1);
        // Zeroed before every step; what is left is the step's own settling on the floor.
        EXPECT_LT(eng::Magnitude(car.myBody->velocity()), 0.01f) << i;
        EXPECT_LT(eng::Magnitude(car.myBody->angularVelocity()), 0.01f) << i;
    }
    EXPECT_LT(eng::Distance(car.GetTransform().position(), at), 0.01f);
    EXPECT_NEAR(CarFixture::Yaw(car.Object()), yaw, 1e-3f);
}

TEST(PlayerCar, SkidSoundRampsPausesAfterASecondAndRestartsAfterRunningStraight) {
    CarFixture f;
    // Set before the car is made; the assertion below makes sure the car took it over, since the
    // skid stays silent otherwise.
    f.state->SetIsEnableSounds(true);
    PlayerCarMovement& car = StartedHuman(f);
    ASSERT_TRUE(car.enableGameSounds);
    eng::AudioSource& skid = *car.skidAS;
    f.input.SetPointer(true, {1200, 300});
    const float dt = 0.0625f;  // exact in binary, so the ramp meets 0.5 exactly
    f.Frames(1, dt);
    EXPECT_TRUE(skid.IsPlaying());
    // The volume climbs by 0.5 per second: 0.5 * 0.0625 = 0.03125 after one frame, 0.25 after 8
    // and 0.5 after 16, where the sound pauses.
    EXPECT_FLOAT_EQ(skid.volume, 0.03125f);
    f.Frames(7, dt);
    EXPECT_FLOAT_EQ(car.elapsedSkidPitch, 0.25f);
    EXPECT_TRUE(skid.IsPlaying());
    f.Frames(8, dt);  // one second of turning
    EXPECT_FLOAT_EQ(skid.volume, 0.5f);
    EXPECT_FALSE(skid.IsPlaying());
    f.Frames(10, dt);  // still turning: stays paused
    EXPECT_FALSE(skid.IsPlaying());
    // A single frame without steering sets the ramp back to zero, which is what lets the next turn
    // play the skid again.
    f.input.ReleasePointer();
    f.Frames(1, dt);
    EXPECT_EQ(car.elapsedSkidPitch, 0);
    EXPECT_EQ(skid.volume, 0);
    f.input.SetPointer(true, {1200, 300});
    f.Frames(1, dt);
    EXPECT_TRUE(skid.IsPlaying());
}

// Sounds on, the engine pitch climbs with the physics steps to 1 over two seconds; sounds off, it
// and the skid are left alone, and the engine is not paused either.
TEST(PlayerCar, EnginePitchClimbsOverTwoSecondsOfStepsOnlyWithSoundsOn) {
    for (bool sounds : {true, false}) {
        SCOPED_TRACE(sounds ? "sounds on" : "sounds off");
        CarFixture f;
        f.state->SetIsEnableSounds(sounds);
        PlayerCarMovement& car = StartedHuman(f);
        const float pitch = car.engineAS->pitch;
        f.input.SetPointer(true, {1200, 300});
        f.Frames(50, 0.02f);
        // One second of steps is half of the two-second climb. A step of 0.02 s adds 0.01, so the
        // tolerance covers one step more or less.
        EXPECT_NEAR(car.engineAS->pitch, sounds ? 0.5f : pitch, 0.011f);
        // Three seconds in all, past the end of the climb, so the exact 1 also shows that the
        // pitch stops there.
        f.Frames(100, 0.02f);
        EXPECT_FLOAT_EQ(car.engineAS->pitch, sounds ? 1.0f : pitch);
        EXPECT_FLOAT_EQ(car.elapsedEnginePitch, sounds ? 1.0f : 0.0f);
        if (!sounds) {
            EXPECT_FALSE(car.skidAS->IsPlaying());
            PlayerCarController::Instance()->EnableCarEngineSound(false);
            EXPECT_FALSE(car.engineAS->IsPaused());
        }
    }
}

TEST(PlayerCar, SkidMarksWaitHiddenFromTheStartAndBeginWhereTheFirstDriftBegins) {
    for (bool rival : {false, true}) {
        SCOPED_TRACE(rival ? "rival" : "human");
        CarFixture f;
        // The cast gives both branches the common base type, so the same checks run on either kind
        // of car.
        CarMovement& car = rival ? static_cast<CarMovement&>(f.Rival(0)) : f.Human(0);
        f.Frames(1);
        for (const eng::Ref<eng::GameObject>* trail : {&car.skidTrailLeft, &car.skidTrailRight}) {
            ASSERT_TRUE(*trail);
            EXPECT_FALSE((*trail)->activeSelf());
            EXPECT_EQ((*trail)->GetTransform().parent(), &car.GetTransform());
            EXPECT_TRUE((*trail)->GetComponent<eng::TrailRenderer>()->Points().empty());
        }
        EXPECT_EQ(car.skidTrailLeft->GetTransform().localPosition(),
                  car.backwardLeftSkidGenerator->GetTransform().localPosition());
    }
    // Made at the start, the mark still begins where the car first drifts, not where it stood.
    CarFixture f;
    PlayerCarMovement& car = StartedHuman(f);
    const eng::Vec3 start = car.backwardLeftSkidGenerator->GetTransform().position();
    // After the 0.2 s wait, about 0.8 s at 10 per second squared carries the car some 3.2 units,
    // more than the 2 asked for below. A mark begun at the starting place would fail.
    f.Frames(60);
    f.input.SetPointer(true, {1200, 300});
    f.Frames(1);
    const auto& points = car.skidTrailLeft->GetComponent<eng::TrailRenderer>()->Points();
    ASSERT_FALSE(points.empty());
    EXPECT_GT(eng::Distance(points.front().position, start), 2.0f);
    // Half a unit leaves room for the distance the car covers within the frame that lays the first
    // point.
    EXPECT_LT(
        eng::Distance(points.front().position, car.backwardLeftSkidGenerator->GetTransform().position()),
        0.5f);
}

TEST(PlayerCar, SkidTrailsAreMadeOnceAndClearedAtOnce) {
    CarFixture f;
    PlayerCarMovement& car = StartedHuman(f);
    f.input.SetPointer(true, {1200, 300});
    f.Frames(30);
    ASSERT_TRUE(car.skidTrailLeft);
    ASSERT_TRUE(car.skidTrailRight);
    // Kept as plain addresses, to prove later that the next drift uses the same two objects again.
    eng::GameObject* left = car.skidTrailLeft.Get();
    eng::GameObject* right = car.skidTrailRight.Get();
    EXPECT_EQ(left->GetTransform().parent(), &car.GetTransform());
    EXPECT_EQ(left->GetTransform().localPosition(),
              car.backwardLeftSkidGenerator->GetTransform().localPosition());
    EXPECT_FALSE(left->GetComponent<eng::TrailRenderer>()->Points().empty());
    f.input.ReleasePointer();
    f.Frames(1);
    EXPECT_FALSE(car.leavingSkidTrail);
    for (eng::GameObject* trail : {left, right}) {
        EXPECT_FALSE(trail->activeSelf());
        // Hiding alone is not enough: points left in the trail would join the old mark to the next
        // one when it is shown again.
        EXPECT_TRUE(trail->GetComponent<eng::TrailRenderer>()->Points().empty());
    }
    f.input.SetPointer(true, {100, 300});
    f.Frames(1);
    EXPECT_EQ(car.skidTrailLeft.Get(), left);
    EXPECT_EQ(car.skidTrailRight.Get(), right);
    EXPECT_TRUE(left->activeSelf());
    // Counts the trails directly under the car, so a second pair made by the second drift would be
    // noticed even if the fields still held the first.
    int trails = 0;
    for (eng::Transform* child : car.GetTransform().Children())
        trails += child->Object().GetComponent<eng::TrailRenderer>() != nullptr;
    EXPECT_EQ(trails, 2);
}

TEST(PlayerCar, ChassisTakesTheStoredColourOrTheModelsOwnBeforeTheCopiesAreTaken) {
    struct Case {
        int carIndex;
        int colorIndex;
        eng::Color expected;
    };
    const Case cases[] = {
        {3, GameConstants::NO_COLOR, DataCollection::CARS_DEFAULT_COLOR[3]},
        {3, 53, DataCollection::CAR_COLOR_OPTIONS[53]},
        {12, 20, DataCollection::CAR_COLOR_OPTIONS[20]},
    };
    for (const Case& c : cases) {
        CarFixture f;
        // Model and colour are stored before the car exists, because its start reads them.
        f.state->SetPlayerCarIndex(c.carIndex);
        DataStorage::StorePlayerCarColorIndex(c.colorIndex);
        PlayerCarMovement& car = f.Human(c.carIndex);
        f.Frames(1);
        ASSERT_FALSE(car.carChasisMaterials.empty());
        // The default colour must already be the chosen one. Had it been noted before the
        // colouring, it would hold the template's colour instead.
        EXPECT_EQ(car.defaultChasisColors[0], c.expected) << c.colorIndex;
        EXPECT_EQ(car.carChasisMaterials[0]->color, c.expected) << c.colorIndex;
        // The garage recolours the live copy, found by its shared name.
        PlayerCarController& controller = *PlayerCarController::Instance();
        // Compares the material itself, not just its colour: recolouring an equal copy would leave
        // the car unchanged.
        EXPECT_EQ(controller.GetCarChassisMaterial(), car.carChasisMaterials[0]);
    }
}

TEST(PlayerCar, ChassisLookupCutsNamesAtTheFirstSpace) {
    EXPECT_EQ(RemoveInstanceFromName("Car03Body (Instance)"), "Car03Body");
    EXPECT_EQ(RemoveInstanceFromName("Car03Body"), "Car03Body");
    EXPECT_EQ(RemoveInstanceFromName(""), "");
    CarFixture f;
    PlayerCarMovement& car = f.Human(0);
    f.Frames(1);
    PlayerCarController& controller = *PlayerCarController::Instance();
    // A material whose own name holds a space never matches its cut name.
    auto spaced = std::make_shared<eng::Material>();
    spaced->name = "Car Body";
    controller.carChasisMat = spaced;
    // With no match, the lookup hands back carChasisMat itself.
    EXPECT_EQ(controller.GetCarChassisMaterial(), spaced);
    (void)car;
}

TEST(PlayerCar, ACarBackFromAContinueSendsEveryRivalToANewTarget) {
    for (bool continued : {false, true}) {
        CarFixture f;
        AICarMovement& a = f.Rival(0, {10, 0.75f, 0});
        AICarMovement& b = f.Rival(1, {-10, 0.7f, 0});
        f.Frames(1);
        // A value other than zero, set after the rivals have started, so that a reset can be told
        // from a timer left alone. gameStarted stays false here, and the case without a continue
        // expects exactly 5.
        a.elapsedTargetFollowTime = b.elapsedTargetFollowTime = 5;
        // Must be set before the human's car starts on the next frame, since that start decides
        // whether the rivals' timers go back to 0.
        f.match->usedGameContinueOption = continued;
        f.Human(0);
        f.Frames(1);
        EXPECT_EQ(a.elapsedTargetFollowTime, continued ? 0 : 5) << continued;
        EXPECT_EQ(b.elapsedTargetFollowTime, continued ? 0 : 5) << continued;
    }
}

}  // namespace

/*
 * Checks how a car answers a touch: the knock-back in three pushes, the colour flash, the
 * restarted engine wait, the sound and vibration, and the record of who hit it last. Every test
 * but the last builds its contact with ContactWith and hands it straight to OnContactEnter, so no
 * real collision is needed. What happens inside that call is checked at once, and what is spread
 * over time is checked by running frames. FloatingCars takes gravity and the ground out of the
 * picture, so a body's velocity is the sum of the pushes it got. The last test lets two rivals
 * drive into each other and leaves the contact to the physics.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/physics/Contact.h"
#include "engine/render/Material.h"
#include "game/data/GameConstants.h"
#include "tests/game/cars/CarFixture.h"

namespace {

using namespace kurvo;
using test::CarFixture;

// The contact a car's body reports when `other` touches it at `point`.
eng::Contact ContactWith(eng::GameObject& other, eng::Vec3 point) {
    eng::Contact c;
    c.gameObject = other;
    c.rigidbody = other.GetComponent<eng::RigidBody>();
    // One point is filled in and counted. An object without a RigidBody, like the bare "Other"
    // used further down, gives a contact without a body.
    c.points[0].point = point;
    c.pointCount = 1;
    return c;
}

// Cars hanging in the air without gravity, so that only the knock-back moves them.
struct FloatingCars : CarFixture {
    FloatingCars() = default;
    template <class Movement>
    Movement& Float(Movement& car, float mass) {
        // A frame runs before `myBody` is touched, and another after the lift, because callers
        // place their contact points from the car's transform.
        Frames(1);
        car.myBody->SetUseGravity(false);
        car.myBody->SetMass(mass);
        // Twenty units up the car touches nothing that could add to its velocity or brake it.
        car.myBody->SetPosition(car.GetTransform().position() + eng::Vec3(0, 20, 0));
        Frames(1);
        return car;
    }
};

TEST(CarContact, KnockBackIsThreeImpulsesScaledByTheOtherCarsMass) {
    struct Case {
        const char* who;
        bool human;
        float ownMass, otherMass;
        float perPush;  // velocity change of each push, along the push direction
    };
    // The rivals' rows fit 6 x other mass / own mass: 6 x 3 / 1 = 18 and 6 x 1 / 3 = 2. The
    // human's row fits 5 x 3 / 1 = 15.
    const Case cases[] = {
        {"rival of mass 1 hit by mass 3", false, 1, 3, 18},
        {"rival of mass 3 hit by mass 1", false, 3, 1, 2},
        {"human of mass 1 hit by mass 3", true, 1, 3, 15},
    };
    for (const Case& c : cases) {
        FloatingCars f;
        // The other car stands 30 units away, so the hand-made contact is the only one between
        // them.
        AICarMovement& other = f.Float(f.Rival(1, {0, 0.7f, 30}), c.otherMass);
        CarMovement& car = c.human ? static_cast<CarMovement&>(f.Float(f.Human(0), c.ownMass))
                                   : static_cast<CarMovement&>(f.Float(f.Rival(0), c.ownMass));
        car.appliedSpeed = 9;
        const eng::Vec3 at = car.GetTransform().position();
        eng::Contact contact =
            ContactWith(other.Object(), at + eng::Vec3(0, 0, 1));  // in front, at the centre's height
        car.OnContactEnter(contact);
        EXPECT_FLOAT_EQ(car.appliedSpeed, car.speed * 0.5f) << c.who;
        EXPECT_EQ(car.elapsedEngineStartWaiting, 0) << c.who;
        // The first push acts inside OnContactEnter, the second by the next frame and the third
        // within three more. In the first case z goes -18, -36, -54.
        EXPECT_NEAR(car.myBody->velocity().z, -c.perPush, 1e-3f) << c.who;
        f.Frames(1);
        EXPECT_NEAR(car.myBody->velocity().z, -2 * c.perPush, 1e-3f) << c.who;
        f.Frames(3);
        EXPECT_NEAR(car.myBody->velocity().z, -3 * c.perPush, 1e-3f) << c.who;
        EXPECT_NEAR(car.myBody->velocity().x, 0, 1e-3f) << c.who;
        EXPECT_EQ(car.lastCollidedEnemy.Get(), &other.Object()) << c.who;
    }
}

TEST(CarContact, AContactStraightAboveStopsTheCarWithoutAPush) {
    FloatingCars f;
    AICarMovement& other = f.Float(f.Rival(1, {0, 0.7f, 30}), 3);
    AICarMovement& car = f.Float(f.Rival(0), 1);
    car.myBody->SetVelocity({4, 0, 4});
    // The point has no horizontal offset from the centre, so there is no direction to push along.
    // The car's own speed must still be taken away.
    car.OnContactEnter(ContactWith(other.Object(), car.GetTransform().position() + eng::Vec3(0, 2, 0)));
    f.Frames(4);
    // This also fails on NaN, which normalising a direction of length zero would give.
    EXPECT_NEAR(eng::Magnitude(car.myBody->velocity()), 0, 1e-4f);
}

TEST(CarContact, AShieldedCarStopsAndFlashesYellowButIsNotPushed) {
    FloatingCars f;
    AICarMovement& other = f.Float(f.Rival(1, {0, 0.7f, 30}), 1);
    AICarMovement& car = f.Float(f.Rival(0), 1);
    car.isShielded = true;
    car.appliedSpeed = 9;
    car.myBody->SetVelocity({0, 0, 5});
    const eng::Color start = car.carChasisMaterials[0]->color;
    car.OnContactEnter(ContactWith(other.Object(), car.GetTransform().position() + eng::Vec3(0, 0, 1)));
    // Unlike the unshielded car, whose applied speed drops to half of `speed`, this one keeps its
    // 9, though its engine wait restarts all the same.
    EXPECT_FLOAT_EQ(car.appliedSpeed, 9);
    EXPECT_EQ(car.elapsedEngineStartWaiting, 0);
    bool reachedFlash = false;
    for (int i = 0; i < 30; ++i) {
        f.Frames(1);
        // Checked on every frame, because the second and third push of a knock-back would arrive
        // after the call.
        EXPECT_NEAR(eng::Magnitude(car.myBody->velocity()), 0, 1e-4f) << i;
        reachedFlash |= car.carChasisMaterials[0]->color == GameConstants::SHIELD_COLLISION_FLASH_COLOR;
    }
    EXPECT_TRUE(reachedFlash);
    EXPECT_EQ(car.carChasisMaterials[0]->color, start);
}

TEST(CarContact, FlashesRiseToGreyAndOverlappingOnesEndOnTheDefaultColours) {
    FloatingCars f;
    AICarMovement& other = f.Float(f.Rival(1, {0, 0.7f, 30}), 1);
    AICarMovement& car = f.Float(f.Rival(0), 1);
    const std::vector<eng::Color> defaults = car.defaultChasisColors;
    const eng::Vec3 front = car.GetTransform().position() + eng::Vec3(0, 0, 1);
    car.OnContactEnter(ContactWith(other.Object(), front));
    f.Frames(2);
    // The second contact comes while the first flash is still climbing. A flash that took the
    // colours of that moment as its way back would leave the car tinted.
    car.OnContactEnter(ContactWith(other.Object(), front));
    bool grey = false;
    for (int i = 0; i < 30; ++i) {
        f.Frames(1);
        grey |= car.carChasisMaterials[0]->color == GameConstants::COLLISION_FLASH_COLOR;
    }
    EXPECT_TRUE(grey);
    for (size_t i = 0; i < defaults.size(); ++i)
        EXPECT_EQ(car.carChasisMaterials[i]->color, defaults[i]) << i;
}

// The flash climbs by 20 x frame time a frame and falls back as fast: at 60 frames a second it
// is at its colour on the third frame after the contact and back on the defaults three later.
TEST(CarContact, AFlashRisesAndFallsInAboutAThirtiethOfASecondEach) {
    FloatingCars f;
    AICarMovement& other = f.Float(f.Rival(1, {0, 0.7f, 30}), 1);
    AICarMovement& car = f.Float(f.Rival(0), 1);
    const eng::Color start = car.carChasisMaterials[0]->color;
    car.OnContactEnter(ContactWith(other.Object(), car.GetTransform().position() + eng::Vec3(0, 0, 1)));
    int flashed = 0, restored = 0;
    for (int frame = 1; frame <= 30 && restored == 0; ++frame) {
        f.Frames(1);
        const eng::Color now = car.carChasisMaterials[0]->color;
        // The start colour also shows before the flash, so the return is looked for only once the
        // peak has been seen. If the peak is missed both counters stay 0 and the checks below
        // fail.
        if (flashed == 0 && now == GameConstants::COLLISION_FLASH_COLOR) flashed = frame;
        if (flashed != 0 && now == start) restored = frame;
    }
    // Three steps of 20/60 add up to 1, but rounding may leave the sum just short of it, so a
    // fourth frame is allowed.
    EXPECT_GE(flashed, 3);
    EXPECT_LE(flashed, 4);
    EXPECT_GE(restored - flashed, 3);
    EXPECT_LE(restored - flashed, 4);
}

TEST(CarContact, TheHumanReactsOnlyToRivals) {
    struct Case {
        const char* tag;
        bool reacts;
    };
    for (const Case c :
         {Case{"Wall", false}, Case{"Untagged", false}, Case{"Player", false}, Case{"Enemy", true}}) {
        CarFixture f;
        PlayerCarMovement& car = f.Human(0);
        f.Frames(1);
        eng::GameObject& other = f.scene().CreateObject("Other");
        other.SetTag(c.tag);
        // Both fields get values a reaction would overwrite, so an ignored contact shows as 1 and
        // 7 left in place.
        car.elapsedEngineStartWaiting = 1;
        car.appliedSpeed = 7;
        car.OnContactEnter(ContactWith(other, car.GetTransform().position()));
        if (c.reacts) {
            // The wait starts again and the knock-back halves the speed at once.
            EXPECT_EQ(car.elapsedEngineStartWaiting, 0) << c.tag;
            EXPECT_FLOAT_EQ(car.appliedSpeed, car.speed * 0.5f) << c.tag;
            EXPECT_EQ(car.lastCollidedEnemy.Get(), &other) << c.tag;
        } else {
            EXPECT_EQ(car.elapsedEngineStartWaiting, 1) << c.tag;
            EXPECT_EQ(car.appliedSpeed, 7) << c.tag;
            EXPECT_FALSE(car.lastCollidedEnemy) << c.tag;
        }
    }
}

TEST(CarContact, EveryRivalContactRestartsTheSoundAndVibratesWhenAllowed) {
    for (bool vibrate : {true, false}) {
        CarFixture f;
        f.state->SetIsEnableSounds(true);
        f.state->SetIsEnableVibrate(vibrate);
        AICarMovement& rival = f.Rival(1, {0, 0.7f, 30});
        PlayerCarMovement& car = f.Human(0);
        f.Frames(1);
        car.elapsedEnginePitch = 0.8f;
        car.OnContactEnter(ContactWith(rival.Object(), car.GetTransform().position() + eng::Vec3(0, 0, 1)));
        EXPECT_EQ(car.elapsedEnginePitch, 0);
        EXPECT_TRUE(car.collisionAS->IsPlaying());
        // Six frames move the playback on, so a smaller time after the next contact can only mean
        // that the sound began again.
        f.Frames(6);
        const double into = car.collisionAS->Time();
        car.OnContactEnter(ContactWith(rival.Object(), car.GetTransform().position() + eng::Vec3(0, 0, 1)));
        EXPECT_LT(car.collisionAS->Time(), into);
        // Each of the two contacts asks for one vibration of 30, and with vibration off no request
        // may come.
        const std::vector<int64_t> expected = vibrate ? std::vector<int64_t>{30, 30} : std::vector<int64_t>{};
        EXPECT_EQ(f.vibrations.requests, expected) << vibrate;
    }
}

TEST(CarContact, ARivalPicksANewTargetBeforeRecordingItsLastHitter) {
    CarFixture f;
    AICarMovement& car = f.Rival(0);
    AICarMovement& hitter = f.Rival(1, {0, 0.7f, 30});
    f.Frames(1);
    // Alone in the list, the rival's pick says so; at that moment the hitter is not yet recorded.
    std::erase_if(f.match->gamePlayCarList,
                  [&](const eng::Ref<eng::GameObject>& c) { return c.Get() == &hitter.Object(); });
    car.targetPlayer = hitter.Object();
    // Starts as true, so the test also fails if the expected log line does not appear.
    bool recordedBeforePick = true;
    int recorder = eng::Log::AddRecorder([&](const std::string& line) {
        if (line == "no cars in game now, you are the winner!")
            recordedBeforePick = car.lastCollidedEnemy == &hitter.Object();
    });
    car.OnContactEnter(ContactWith(hitter.Object(), car.GetTransform().position() + eng::Vec3(0, 0, 1)));
    // The recorder holds references to locals of this test, so it must be removed before they go
    // out of scope.
    eng::Log::RemoveRecorder(recorder);
    EXPECT_FALSE(recordedBeforePick);
    EXPECT_FALSE(car.targetPlayer);
    EXPECT_EQ(car.lastCollidedEnemy.Get(), &hitter.Object());
}

TEST(CarContact, TwoRivalsDrivingAtEachOtherBounceApartAndRememberEachOther) {
    CarFixture f;
    AICarMovement& a = f.Rival(0, {0, 0.75f, -8}, 0);
    AICarMovement& b = f.Rival(0, {0, 0.75f, 8}, 180);
    f.Frames(1);
    // With avoidance on, the cars could steer round each other and not meet.
    for (AICarMovement* car : {&a, &b}) car->avoidObstacles = false;
    a.targetPlayer = b.Object();
    b.targetPlayer = a.Object();
    // The flag is static and so shared by all cars, not part of this fixture's objects.
    GameController::gameStarted = true;
    float closest = 100;
    // Stops as soon as both have recorded the hit, or after two seconds. `closest` then holds the
    // smallest gap on the way in, the measure for the bounce.
    for (int i = 0; i < 120 && !(a.lastCollidedEnemy && b.lastCollidedEnemy); ++i) {
        f.Frames(1);
        closest = std::min(closest, eng::Distance(a.GetTransform().position(), b.GetTransform().position()));
    }
    ASSERT_EQ(a.lastCollidedEnemy.Get(), &b.Object());
    ASSERT_EQ(b.lastCollidedEnemy.Get(), &a.Object());
    f.Frames(10);
    EXPECT_GT(eng::Distance(a.GetTransform().position(), b.GetTransform().position()), closest + 1);
    // Neither passed through the other.
    EXPECT_LT(a.GetTransform().position().z, b.GetTransform().position().z);
}

}  // namespace

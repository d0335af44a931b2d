// Knock-outs on the shipped car templates: credit, growth, the continue decision, explosions and
// removal, shields, stale entries, the hazards and the win.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/assets/Template.h"
#include "engine/render/Material.h"
#include "game/ads/AdMobAdsController.h"
#include "game/cars/CarElimination.h"
#include "game/match/GameLayers.h"
#include "tests/game/cars/KnockoutFixture.h"

namespace {

using namespace kurvo;
using test::KnockoutFixture;

constexpr eng::Vec3 STAND{0, 0.75f, 0};

eng::Vec3 At(float x, float y = 0.75f) {
    return {x, y, 0};
}

// Runs frames until the condition holds or `limit` seconds at 60 frames a second have gone by; a
// limit of 3 means at most 180 frames. The condition is tried before each frame, so one that
// already holds costs none. It is called once more for the result and therefore must not change
// anything.
template <class F>
bool FramesUntil(KnockoutFixture& f, F condition, double limit) {
    for (int i = 0; i < static_cast<int>(limit * 60) && !condition(); ++i) f.Frames(1);
    return condition();
}

// Returns the common base, so one test body can run for both kinds of car. A caller that needs a
// rival's own members casts back.
CarMovement& HumanOrRival(KnockoutFixture& f, bool rival, int model, eng::Vec3 at) {
    return rival ? static_cast<CarMovement&>(f.Rival(model, at)) : f.Human(model, at);
}

// The two kinds have differently named death methods, so the type is looked up at run time.
void Die(CarMovement& car) {
    if (auto* human = dynamic_cast<PlayerCarMovement*>(&car)) human->PlayerDied();
    if (auto* rival = dynamic_cast<AICarMovement*>(&car)) rival->EnemyDied();
}

// The flag sits on the controller, not on the movement component, and the two controllers are
// separate types. A car with neither counts as not fired.
bool Fired(const CarMovement& car) {
    if (auto* human = car.GetComponent<PlayerCarController>()) return human->isCarFired;
    if (auto* rival = car.GetComponent<AICarController>()) return rival->isCarFired;
    return false;
}

// A shield pick-up dropped where a car stands; the car takes it in the next physics step.
eng::Ref<eng::GameObject> DropShield(eng::Vec3 at) {
    // The quaternion is the identity, with w first. The caller gets a Ref because the pick-up
    // disappears when it is taken, and an empty Ref then says so. It is also empty if the template
    // could not be instantiated, which callers catch with ASSERT_TRUE.
    eng::GameObject* pickup = eng::Instantiate("@templates/effects/ShieldPowerUp", at, eng::Quat(1, 0, 0, 0));
    return pickup ? eng::Ref<eng::GameObject>(*pickup) : eng::Ref<eng::GameObject>();
}

TEST(CarElimination, TheLastHitterIsCreditedWithTheKnockOut) {
    enum class Hitter { Human, Rival, DeadHuman, Nobody, Gone };
    struct Case {
        const char* name;
        bool humanVictim;
        Hitter hitter;
    };
    const Case cases[] = {
        {"a rival knocked out by the human", false, Hitter::Human},
        {"a rival knocked out by a rival", false, Hitter::Rival},
        {"the human knocked out by a rival", true, Hitter::Rival},
        {"a rival knocked out by the human's dead car", false, Hitter::DeadHuman},
        {"a rival nobody touched", false, Hitter::Nobody},
        {"the human untouched", true, Hitter::Nobody},
        {"a rival whose hitter is gone", false, Hitter::Gone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KnockoutFixture f;
        // A name from before, so that a death without a rival behind it can be seen to leave it
        // alone.
        f.state->SetLastCollidedPlayerName("EarlierKiller");
        PlayerCarMovement& human = f.Human(0, At(0));
        AICarMovement& hitterRival = f.Rival(1, At(20));
        hitterRival.Object().SetName("Hitter");
        AICarMovement* victimRival = c.humanVictim ? nullptr : &f.Rival(2, At(40));
        // Half a second lets the cars come to rest, since the height read below is compared after
        // the growth.
        f.Frames(30);

        eng::Ref<eng::GameObject> hitter;
        CarMovement* credited = nullptr;
        if (c.hitter == Hitter::Human || c.hitter == Hitter::DeadHuman) {
            hitter = human.Object();
            credited = &human;
        } else if (c.hitter == Hitter::Rival) {
            hitter = hitterRival.Object();
            credited = &hitterRival;
        } else if (c.hitter == Hitter::Gone) {
            AICarMovement& gone = f.Rival(3, At(-20));
            f.Frames(1);
            // The Ref is taken while the car exists and outlives it, so the victim ends up with a
            // hitter that was set but no longer leads to an object.
            hitter = gone.Object();
            f.scene().Destroy(gone.Object());
            f.Frames(1);
        }
        // The human dies before the victim does, so the credit has to reach a car that is already
        // dead.
        if (c.hitter == Hitter::DeadHuman) human.PlayerDied();

        // Everything that may grow is read before the death. In the cases with nobody to credit
        // these stay null or 0 and the first group of checks is skipped.
        const eng::RigidBody* body = credited ? &KnockoutFixture::Body(*credited) : nullptr;
        const float mass = body ? body->mass() : 0;
        const float scale = credited ? credited->GetTransform().localScale().x : 0;
        const float height = credited ? credited->GetTransform().position().y : 0;
        const float detect = hitterRival.detectDistance;
        const float rivalMass = KnockoutFixture::Body(hitterRival).mass();

        if (c.humanVictim) {
            human.lastCollidedEnemy = hitter;
            human.PlayerDied();
        } else {
            // Writing the field takes the place of a collision: the death looks there for the car
            // to credit.
            victimRival->lastCollidedEnemy = hitter;
            victimRival->EnemyDied();
        }

        if (credited) {
            // A credited car gains 0.2 in mass and in its x and z scale, so 1.0 becomes 1.2. Its
            // height is multiplied by 1.18, so a car resting at 0.75 is lifted to 0.885.
            EXPECT_FLOAT_EQ(body->mass(), mass + 0.2f);
            EXPECT_FLOAT_EQ(credited->GetTransform().localScale().x, scale + 0.2f);
            EXPECT_FLOAT_EQ(credited->GetTransform().localScale().z, scale + 0.2f);
            EXPECT_NEAR(credited->GetTransform().position().y, height * 1.18f, 1e-4);
        }
        const bool byRival = c.hitter == Hitter::Rival;
        // The wider detection range goes to a rival that knocks somebody out, and the kill counter
        // moves for the human alone, dead or alive.
        EXPECT_FLOAT_EQ(hitterRival.detectDistance, detect + (byRival ? 0.25f : 0.0f));
        const bool byHuman = c.hitter == Hitter::Human || c.hitter == Hitter::DeadHuman;
        EXPECT_EQ(f.state->PlayerKilledCounter(), byHuman ? 1 : 0);
        if (c.humanVictim) {
            EXPECT_EQ(f.state->LastCollidedPlayerName(), byRival ? "Hitter" : "EarlierKiller");
        }
        if (!credited) {
            // With nobody credited, neither of the two cars standing by may have grown.
            EXPECT_FLOAT_EQ(KnockoutFixture::Body(hitterRival).mass(), rivalMass);
            EXPECT_FLOAT_EQ(human.GetTransform().localScale().x, 1.0f);
            EXPECT_FLOAT_EQ(hitterRival.GetTransform().localScale().x, 1.0f);
        }
    }
}

TEST(CarElimination, DyingTakesTheCarOutOfPlayOnce) {
    KnockoutFixture f;
    PlayerCarMovement& human = f.Human(0, At(0));
    AICarMovement& a = f.Rival(1, At(20));
    AICarMovement& b = f.Rival(2, At(40));
    f.Frames(2);
    ASSERT_EQ(f.match->gamePlayCarList.size(), 3u);
    a.lastCollidedEnemy = human.Object();
    a.EnemyDied();
    // The repeated call must change nothing: the list goes from three to two and the counter to 1,
    // not further.
    a.EnemyDied();
    EXPECT_TRUE(a.isDead);
    // Death lifts the body's constraints, so it is free to turn about every axis.
    EXPECT_EQ(KnockoutFixture::Body(a).constraints(), eng::RigidBody::FREEZE_NONE);
    EXPECT_EQ(f.match->gamePlayCarList.size(), 2u);
    EXPECT_EQ(f.state->PlayerKilledCounter(), 1);

    // The human dying with one rival left ranks 2, counting itself.
    human.PlayerDied();
    human.PlayerDied();
    EXPECT_EQ(f.state->PlayerCarRank(), 2);
    EXPECT_FALSE(f.state->IsPlayerWin());
    EXPECT_EQ(f.match->gamePlayCarList.size(), 1u);
    EXPECT_EQ(f.match->gamePlayCarList[0].Get(), &b.Object());
}

TEST(CarElimination, TheFallenHumanIsOfferedTheContinueOnlyWithFourRivalsAVideoAndNoContinueUsed) {
    struct Case {
        const char* name;
        int rivalsLeft;
        bool videoLoaded;
        bool continueUsed;
        bool offered;
    };
    const Case cases[] = {
        {"four rivals, a video, the continue unused", 4, true, false, true},
        {"five rivals", 5, true, false, false},
        {"no video loaded", 4, false, false, false},
        {"the continue already used", 4, true, true, false},
        // Alone in the arena a continued human could never win: no offer, the match ends.
        {"no rival left", 0, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KnockoutFixture f;
        if (c.videoLoaded) {
            auto& ads = f.scene().CreateObject("Ads").AddComponent<AdMobAdsController>();
            // The video loads over time, so the test waits up to five seconds for it before the
            // human may die.
            ASSERT_TRUE(FramesUntil(
                f, [&] { return ads.IsAdmobRewardedVideoLoaded(); }, 5));
        }
        PlayerCarMovement& human = f.Human(0, At(0));
        f.Frames(1);
        for (int i = 0; i < c.rivalsLeft; ++i)
            f.match->gamePlayCarList.emplace_back(f.scene().CreateObject("Rival"));
        // The list was filled with bare objects: for the offer the number of entries matters, not
        // what they carry.
        f.match->SetUsedGameContinueOption(c.continueUsed);
        eng::Ref<eng::GameObject> car = human.Object();
        human.PlayerDied();
        auto* controller = human.GetComponent<PlayerCarController>();
        // The explosion is started by hand, which saves the fall. It runs as a routine on the
        // controller and needs frames to get anywhere.
        controller->StartRoutine(controller->BlastCar(0));
        // Cleared so that the lists below hold only what the car's removal asks of the screens.
        f.screenOps.clear();
        // Just over the two seconds between an explosion and the removal of the car.
        f.Seconds(2.2);
        if (c.offered)
            EXPECT_EQ(f.screenOps, std::vector<std::string>{"ActivateGameContinuePanel on"});
        else
            EXPECT_EQ(f.screenOps,
                      (std::vector<std::string>{"ActivateGameHUDPanel off", "ActivateGameOverPanel on"}));
        // The car goes in both outcomes; the offer decides which panels are switched, not whether
        // it is removed.
        EXPECT_FALSE(car);
    }
}

TEST(CarElimination, ASecondGroundContactShowsTheExplosionAgainButTheCarIsRemovedOnce) {
    KnockoutFixture f;
    f.state->SetIsEnableSounds(true);
    // The two grounds lie 30 units apart, so the place of an effect tells which landing caused it.
    f.Piece("Field", {60, 0, 0}, {8, 1, 8});
    f.Piece("UnderGround", {90, 0, 0}, {8, 1, 8});
    PlayerCarMovement& human = f.Human(0, {60, 3, 0});
    auto* controller = human.GetComponent<PlayerCarController>();
    eng::Ref<eng::GameObject> car = human.Object();
    f.Frames(1);
    const eng::Color start = human.carChasisMaterials.at(0)->color;
    // The material the controller refers to is noted as well, because darkening it instead of the
    // car's own copy would show here.
    const eng::Color shared = controller->carChasisMat->color;

    ASSERT_TRUE(FramesUntil(
        f, [&] { return controller->isCarFired; }, 3));
    EXPECT_FALSE(human.isDead);                   // fired without dying
    EXPECT_TRUE(f.Playing("HitEffect").empty());  // the explosion comes on the next frame
    f.Frames(1);
    ASSERT_EQ(f.Playing("HitEffect").size(), 1u);
    EXPECT_EQ(f.Playing("DeathEffect").size(), 1u);
    EXPECT_TRUE(f.PlayingNear("HitEffect", {60, 0, 0}));
    // The effect hangs on the match, not on the car, so it does not go when the car does.
    EXPECT_EQ(f.Playing("HitEffect")[0]->GetTransform().parent(), &f.match->GetTransform());
    const double firstExplosion = eng::Time().time;

    // Again where the car lands now; the first smoke still rises where it was.
    KnockoutFixture::Body(human).SetPosition({90, 3, 0});
    // The second landing has to come before the first explosion removes the car, hence a limit
    // below two seconds.
    ASSERT_TRUE(FramesUntil(
        f,
        [&] {
            return f.PlayingNear("HitEffect", {90, 0, 0});
        },
        1.5));
    EXPECT_EQ(f.Playing("DeathEffect").size(), 2u);
    EXPECT_TRUE(f.PlayingNear("DeathEffect", {90, 0, 0}));
    EXPECT_TRUE(f.PlayingNear("DeathEffect", {60, 0, 0}));
    // Confirms that the second explosion fell inside the two seconds the first one leaves the car.
    EXPECT_LT(eng::Time().time - firstExplosion, 2.0);

    // Darker within a second, on this car's own copy only.
    const eng::Color now = human.carChasisMaterials.at(0)->color;
    EXPECT_LT(now.r + now.g + now.b, start.r + start.g + start.b);
    EXPECT_EQ(controller->carChasisMat->color.r, shared.r);

    f.Seconds(3);
    EXPECT_FALSE(car);
    // Two explosions, but one removal and so one switch to the game-over panel.
    EXPECT_EQ(std::count(f.screenOps.begin(), f.screenOps.end(), "ActivateGameOverPanel on"), 1);
}

// Every frame the darkening moves the colours a further t towards black, t growing by 0.05 x
// frame time: a second after the explosion about a fifth of the colour is left (at ten times
// the rate nothing would be, at half of it almost half).
TEST(CarElimination, ABurntCarDarkensAtItsDesignedPace) {
    KnockoutFixture f;
    f.Piece("Field", {60, 0, 0}, {8, 1, 8});
    AICarMovement& rival = f.Rival(0, {60, 3, 0});
    auto* controller = rival.GetComponent<AICarController>();
    f.Frames(1);
    ASSERT_TRUE(FramesUntil(
        f, [&] { return controller->isCarFired; }, 3));
    const eng::Color start = rival.carChasisMaterials.at(0)->color;
    f.Frames(60);
    const eng::Color now = rival.carChasisMaterials.at(0)->color;
    double left = 1;
    // On frame k the factor is 1 - k x 0.05 / 60: nearly 1 on the first frame and 0.95 on the
    // sixtieth. The product of all sixty is the share left.
    for (int k = 1; k <= 60; ++k) left *= 1 - k * 0.05 / 60;  // about 0.22
    // One frame more or less would change the share by about 5 % of itself, near 0.011 of the
    // start colour, so a tolerance of 0.02 forgives a shifted frame but not another rate.
    EXPECT_NEAR(now.r + now.g + now.b, left * (start.r + start.g + start.b),
                0.02 * (start.r + start.g + start.b));
    // Only the colour channels go towards black; the alpha must stay at 1.
    EXPECT_EQ(now.a, 1.0f);
}

TEST(CarElimination, ACarFiredWithoutDyingLeavesAStaleEntryThatTheNextDeathRemoves) {
    KnockoutFixture f;
    AICarMovement& a = f.Rival(0, At(0));
    AICarMovement& b = f.Rival(1, At(20));
    f.Piece("Field", {60, 0, 0}, {8, 1, 8});
    AICarMovement& faller = f.Rival(2, {60, 3, 0});
    eng::Ref<eng::GameObject> fallen = faller.Object();
    f.Frames(1);
    // There is a hitter to credit, yet no credit follows, because the car is fired by the ground
    // without EnemyDied having run.
    faller.lastCollidedEnemy = b.Object();
    const float bMass = KnockoutFixture::Body(b).mass();
    ASSERT_EQ(f.match->gamePlayCarList.size(), 3u);

    // Long enough for the fall, the explosion and the two seconds until the car is removed.
    f.Seconds(3.5);
    ASSERT_FALSE(fallen);
    EXPECT_EQ(KnockoutFixture::Body(b).mass(), bMass);  // nobody credited
    // A reference to the match's own list, so the checks after the next death see it change.
    auto& list = f.match->gamePlayCarList;
    ASSERT_EQ(list.size(), 3u);
    // The removed car's entry is still counted, but its Ref now compares equal to null.
    EXPECT_EQ(std::count(list.begin(), list.end(), nullptr), 1);

    a.EnemyDied();
    // One death takes out two entries, its own and the empty one: three become one.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].Get(), &b.Object());
}

TEST(CarElimination, TheLastRivalGoneWithoutDyingLeavesTheHumanTheWinner) {
    // No death asks for the winner when a rival falls off untouched; its removal must.
    for (const int rivalsStaying : {0, 1}) {
        SCOPED_TRACE(rivalsStaying);
        KnockoutFixture f;
        PlayerCarMovement& human = f.Human(0, At(0));
        if (rivalsStaying) f.Rival(1, At(20));
        f.Piece("Field", {60, 0, 0}, {8, 1, 8});
        // Kept as a Ref, since the car is gone by the time it is asked about.
        eng::Ref<eng::GameObject> fallen = f.Rival(2, {60, 3, 0}).Object();
        f.Frames(1);
        f.Seconds(3.5);
        ASSERT_FALSE(fallen);
        // The static flag and the stored result must agree. With a rival still standing, the same
        // fall must bring no win.
        EXPECT_EQ(PlayerCarController::isHumanPlayerWinner, rivalsStaying == 0);
        EXPECT_EQ(f.state->IsPlayerWin(), rivalsStaying == 0);
        // The rival's entry is still in the list while its car goes: a win is rank 1 all the same.
        if (rivalsStaying == 0) {
            EXPECT_EQ(f.state->PlayerCarRank(), 1);
        }
        EXPECT_EQ(std::count(f.screenOps.begin(), f.screenOps.end(), "ActivateGameVictoryPanel on"),
                  rivalsStaying == 0 ? 1 : 0);
        EXPECT_FALSE(human.isDead);
    }
}

TEST(CarElimination, AHumanCarGoneWithoutDyingIsRankedWhenItExplodes) {
    // Its rank was last written at its start (0, before it joined the list).
    KnockoutFixture f;
    f.Rival(1, At(0));
    f.Rival(2, At(20));
    f.Piece("Field", {60, 0, 0}, {8, 1, 8});
    PlayerCarMovement& human = f.Human(0, {60, 3, 0});
    auto* controller = human.GetComponent<PlayerCarController>();
    f.Frames(1);
    ASSERT_TRUE(FramesUntil(
        f, [&] { return controller->isCarFired; }, 3));
    EXPECT_FALSE(human.isDead);
    // The human and both rivals are still in the list when it explodes, so the rank is 3, its own
    // entry counted.
    EXPECT_EQ(f.state->PlayerCarRank(), 3);
}

// A dead car that nothing fires would hold the match open for good. Thrown past the edge of the
// ground below the arena it would fall for ever: far below it explodes where it is. The knock that
// kills a car at the wall can carry it back onto the track before the throw takes it off: five
// seconds after its death it explodes where it lies. Either way once, and it goes like any other.
TEST(CarElimination, ADeadCarNothingFiresExplodesWhereItIsAndIsRemoved) {
    struct Case {
        const char* name;
        bool rival;
        eng::Vec3 at;
        double unfiredFor;      // seconds after the death with no explosion yet
        double firedWithin;     // and the seconds after that by which it has exploded
        float lowest, highest;  // where it stopped to explode
        double removedAfter;    // seconds after the explosion
    };
    // The lost cars drop 50 units, from 10 to about -40, which takes about 3.2 s at a gravity of
    // 9.81: after the quiet 1.5 s and inside the 5.5 s allowed in total. The stranded cars must go
    // off between 4.5 and 5.5 s, around the five-second mark.
    const Case cases[] = {
        {"the human's car lost below", false, {-300, 10, 0}, 1.5, 4, -45.0f, -40.0f, 3},
        {"a rival's car lost below", true, {-300, 10, 0}, 1.5, 4, -45.0f, -40.0f, 3},
        {"the human's car stranded on the track", false, STAND, 4.5, 1, 0.0f, 2.0f, 2.5},
        {"a rival's car stranded on the track", true, STAND, 4.5, 1, 0.0f, 2.0f, 2.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KnockoutFixture f;
        AICarMovement& other = f.Rival(1, At(20));
        CarMovement& car = HumanOrRival(f, c.rival, 0, c.at);
        eng::Ref<eng::GameObject> object = car.Object();
        f.Frames(2);
        Die(car);
        f.Seconds(c.unfiredFor);
        ASSERT_TRUE(object);
        EXPECT_FALSE(Fired(car)) << "fired too early";
        EXPECT_TRUE(f.Playing("HitEffect").empty());
        // Waits for the effect itself, not for the flag, because the flag is set before the
        // explosion is shown.
        ASSERT_TRUE(FramesUntil(
            f, [&] { return f.Playing("HitEffect").size() == 1; }, c.firedWithin));
        // The height is read right after the explosion appears, so it tells where the car stopped.
        EXPECT_GT(car.GetTransform().position().y, c.lowest);
        EXPECT_LT(car.GetTransform().position().y, c.highest);
        f.Seconds(c.removedAfter);
        EXPECT_FALSE(object);
        // The first effect may have played out by now, so none is fine as well; two would mean a
        // second explosion.
        EXPECT_LE(f.Playing("HitEffect").size(), 1u);  // no second explosion
        // Removing a rival does not end the match for the human, so the panel is expected for the
        // human's car alone.
        if (!c.rival) {
            EXPECT_EQ(std::count(f.screenOps.begin(), f.screenOps.end(), "ActivateGameOverPanel on"), 1);
        }
        EXPECT_FALSE(other.isDead);
    }
}

TEST(CarElimination, TwoShieldsOverlapAndEachExpiryTakesItsOwnPartBack) {
    for (bool rival : {false, true}) {
        SCOPED_TRACE(rival ? "rival" : "human");
        KnockoutFixture f;
        CarMovement& car = HumanOrRival(f, rival, 3, STAND);
        f.Frames(2);
        // A rival holds its bubble on the movement component, the human on the controller.
        eng::GameObject* bubble = rival ? static_cast<AICarMovement&>(car).shieldObj.Get()
                                        : car.GetComponent<PlayerCarController>()->shieldObj.Get();
        ASSERT_NE(bubble, nullptr);
        const float mass = KnockoutFixture::Body(car).mass();
        const float speed = car.speed;
        // A shield makes a rival faster by 2 but leaves the human's speed alone. The extra mass of
        // 0.75 is the same for both.
        const float speedUp = rival ? 2.0f : 0.0f;
        auto pickUp = [&] {
            // The shield is dropped at the car's present place, as it may have moved. An ASSERT
            // inside a lambda leaves just the lambda, so a failed pick-up is reported and the test
            // goes on.
            eng::Ref<eng::GameObject> taken = DropShield(car.GetTransform().position());
            ASSERT_TRUE(taken);
            f.Frames(2);
            EXPECT_FALSE(taken);
        };
        // `shielded` and `parts` are separate, because the flag and bubble do not go hand in hand
        // with the number of shields still adding mass and speed.
        auto expect = [&](bool shielded, int parts) {
            EXPECT_EQ(car.isShielded, shielded);
            EXPECT_EQ(bubble->activeSelf(), shielded);
            EXPECT_NEAR(KnockoutFixture::Body(car).mass(), mass + 0.75f * parts, 1e-5);
            EXPECT_FLOAT_EQ(car.speed, speed + speedUp * parts);
        };
        pickUp();
        expect(true, 1);
        f.Seconds(5);
        pickUp();
        expect(true, 2);
        f.Seconds(9.8);  // 14.8 s after the first
        expect(true, 2);
        f.Seconds(0.4);
        // 15.2 s after the first pick-up its time is over. Flag and bubble go now, while the
        // second shield, about five seconds younger, still adds its mass and speed.
        expect(false, 1);
        f.Seconds(4.6);  // 19.8 s
        EXPECT_NEAR(KnockoutFixture::Body(car).mass(), mass + 0.75f, 1e-5);
        f.Seconds(0.4);
        // 20.2 s after the first pick-up the second has ended too, and mass and speed are back
        // where they began.
        expect(false, 0);
    }
}

TEST(CarElimination, OnePickUpShieldsOneCarEvenWhenTwoReachItInTheSameStep) {
    for (bool humanFirst : {false, true}) {
        SCOPED_TRACE(humanFirst ? "the human and a rival" : "two rivals");
        KnockoutFixture f;
        // The cars stand 1.1 to either side of the pick-up, so both reach it in one step.
        CarMovement& a = HumanOrRival(f, !humanFirst, 0, {-1.1f, 0.75f, 0});
        AICarMovement& b = f.Rival(0, {1.1f, 0.75f, 0});
        f.Frames(2);
        ASSERT_TRUE(DropShield({0, 0.75f, 0}));
        f.Frames(2);
        // Two unequal flags mean that exactly one car is shielded: neither none nor both will
        // pass.
        EXPECT_NE(a.isShielded, b.isShielded);
    }
}

TEST(CarElimination, ADeadShieldedCarLosesTheBubbleAtOnceAndTheExpiryStillTakesTheMassBack) {
    KnockoutFixture f;
    AICarMovement& car = f.Rival(3, STAND);
    f.Frames(2);
    const float mass = KnockoutFixture::Body(car).mass();
    ASSERT_TRUE(DropShield(car.GetTransform().position()));
    f.Frames(2);
    ASSERT_TRUE(car.isShielded);
    // Late in the shield's 15 s, so that the dead car is still there when they end.
    f.Seconds(11);
    eng::Ref<eng::GameObject> dead = car.Object();
    car.EnemyDied();
    // The bubble goes at the moment of death, about four seconds before the shield's time is up.
    EXPECT_FALSE(car.shieldObj->activeSelf());
    // This takes the clock to about 15.2 s after the pick-up, past the expiry. The car died at
    // about 11 s and nothing has fired it, so its own explosion at five seconds after death is
    // still to come.
    f.Seconds(4.2);
    ASSERT_TRUE(dead);
    EXPECT_NEAR(KnockoutFixture::Body(car).mass(), mass, 1e-5);
}

// At a dip the car keeps 40 % of its velocity, dies and is fired a second later; it goes 2 s after
// that, and its smoke rises on after it.
TEST(CarElimination, ADipFiresTheCarOneSecondLaterAndTheExplosionPlaysOnAfterItIsRemoved) {
    for (bool rival : {false, true}) {
        SCOPED_TRACE(rival ? "rival" : "human");
        KnockoutFixture f;
        // The dip lies far from the arena, so the car does not meet it by itself. Its collider is
        // handed to the sensor below, which fixes the moment of the trigger.
        eng::GameObject& dip = f.Piece("Dip", {200, -50, 0}, {1, 1, 1}, true, GameLayers::HAZARD);
        CarMovement& car = HumanOrRival(f, rival, 2, STAND);
        eng::Ref<eng::GameObject> object = car.Object();
        f.Frames(2);
        // Joining, the car brought hidden copies of its effects to the match; none is on show.
        EXPECT_EQ(f.Named("HitEffect").size(), 2u);
        EXPECT_EQ(f.Named("DeathEffect").size(), 2u);
        EXPECT_TRUE(f.Playing("DeathEffect").empty());

        KnockoutFixture::Body(car).SetVelocity({3, -2, 5});
        KnockoutFixture::Sensor(car).OnTriggerEnter(*dip.GetComponent<eng::BoxCollider>());
        const eng::Vec3 v = KnockoutFixture::Body(car).velocity();
        // 40 % of (3, -2, 5) is (1.2, -0.8, 2). The vertical part is cut as well.
        EXPECT_NEAR(v.x, 1.2f, 1e-5);
        EXPECT_NEAR(v.y, -0.8f, 1e-5);
        EXPECT_NEAR(v.z, 2.0f, 1e-5);
        EXPECT_TRUE(car.isDead);

        // The explosion is bracketed: nothing at 0.9 s, both effects at 1.1 s.
        f.Seconds(0.9);
        EXPECT_TRUE(f.Playing("HitEffect").empty());
        EXPECT_TRUE(f.Playing("DeathEffect").empty());
        f.Seconds(0.2);
        EXPECT_EQ(f.Playing("HitEffect").size(), 1u);
        ASSERT_EQ(f.Playing("DeathEffect").size(), 1u);
        // Taken as a Ref, so that smoke removed together with the car would show as an empty one.
        eng::Ref<eng::GameObject> smoke = *f.Playing("DeathEffect")[0];
        f.Seconds(1.8);  // 2.9 s after the dip
        EXPECT_TRUE(object);
        // Fired at about 1 s and removed 2 s later, the car must still be there at 2.9 s and gone
        // at 3.1 s.
        f.Seconds(0.2);
        EXPECT_FALSE(object);
        ASSERT_TRUE(smoke);
        EXPECT_EQ(smoke->GetTransform().parent(), &f.match->GetTransform());
        EXPECT_EQ(f.Playing("DeathEffect").size(), 1u);
    }
}

TEST(CarElimination, ACarDeadAtADipIsStillThrownAtTheWallButNotKilledTwice) {
    KnockoutFixture f;
    eng::GameObject& dip = f.Piece("Dip", {200, -50, 0}, {1, 1, 1}, true, GameLayers::HAZARD);
    eng::GameObject& wall = f.Piece("Wall", {200, -50, 20}, {1, 1, 1}, true, GameLayers::HAZARD);
    PlayerCarMovement& human = f.Human(0, At(-20));
    AICarMovement& rival = f.Rival(1, At(10));
    f.Frames(2);
    rival.lastCollidedEnemy = human.Object();
    const float humanMass = KnockoutFixture::Body(human).mass();
    KnockoutFixture::Sensor(rival).OnTriggerEnter(*dip.GetComponent<eng::BoxCollider>());
    ASSERT_TRUE(rival.isDead);
    // The speed left over from the dip is cleared, so whatever the body has afterwards comes from
    // the wall.
    KnockoutFixture::Body(rival).SetVelocity(eng::Vec3(0));
    KnockoutFixture::Sensor(rival).OnTriggerEnter(*wall.GetComponent<eng::BoxCollider>());
    f.Frames(4);
    // Thrown away from the arena's centre (the origin here), spinning.
    EXPECT_GT(KnockoutFixture::Body(rival).velocity().x, 0.5f);
    EXPECT_GT(eng::Distance(KnockoutFixture::Body(rival).angularVelocity(), eng::Vec3(0)), 0.1f);
    // The wall meets a car that is already dead, so it throws it but must not credit again: one
    // kill and one gain of 0.2, not two.
    EXPECT_EQ(f.state->PlayerKilledCounter(), 1);
    EXPECT_FLOAT_EQ(KnockoutFixture::Body(human).mass(), humanMass + 0.2f);
}

TEST(CarElimination, AWallTriggerMetByTheSensorKillsTheCar) {
    KnockoutFixture f;
    f.Piece("Wall", {0, 0.5f, 8}, {10, 2, 0.3f}, true, GameLayers::HAZARD);
    AICarMovement& rival = f.Rival(0, STAND);
    f.Frames(2);
    ASSERT_FALSE(rival.isDead);
    // Here the trigger is met by driving, not by a call. The wall is 8 units ahead and the speed 8
    // a second, so about a second is needed of the two allowed.
    KnockoutFixture::Body(rival).SetVelocity({0, 0, 8});
    ASSERT_TRUE(FramesUntil(
        f, [&] { return rival.isDead; }, 2));
    EXPECT_TRUE(f.match->gamePlayCarList.empty());
}

TEST(CarElimination, AWinnersCarThatFallsAfterTheWinLeavesTheOutcomeToTheVictoryPanel) {
    // Switching to the game-over panel here would cut the victory short, and the victory panel's
    // own switch would then land in the next match.
    KnockoutFixture f;
    f.Piece("Field", {60, 0, 0}, {8, 1, 8});
    // Dropped from 6, the human is still in the air when the rival dies two frames later, so the
    // win comes before the landing.
    PlayerCarMovement& human = f.Human(0, {60, 6, 0});
    AICarMovement& rival = f.Rival(1, At(20));
    eng::Ref<eng::GameObject> car = human.Object();
    f.Frames(2);
    rival.EnemyDied();
    ASSERT_TRUE(PlayerCarController::isHumanPlayerWinner);
    // The switches made by the win itself are dropped here, so anything listed later comes from
    // the fall.
    f.screenOps.clear();
    // Covers the fall, the explosion and the two seconds to the removal.
    f.Seconds(4);
    EXPECT_FALSE(car);  // it landed, exploded and went
    EXPECT_TRUE(f.screenOps.empty());
    EXPECT_TRUE(f.state->IsPlayerWin());
}

// The winner's car still rolls after the win, and a push it got before may take it into a wall:
// the win is decided, and the game-over panel must not turn it into a loss.
TEST(CarElimination, AWinnersCarThatHitsAWallAfterTheWinStaysTheWinner) {
    KnockoutFixture f;
    PlayerCarMovement& human = f.Human(0, At(0));
    AICarMovement& rival = f.Rival(1, At(20));
    AICarMovement& pusher = f.Rival(2, At(-20));
    f.Frames(2);
    // A recorded hitter is what would normally write its name as the killer. The check on the
    // empty name below is telling because of it.
    human.lastCollidedEnemy = pusher.Object();
    pusher.EnemyDied();
    rival.EnemyDied();
    ASSERT_TRUE(PlayerCarController::isHumanPlayerWinner);
    ASSERT_EQ(f.state->PlayerCarRank(), 1);
    f.Seconds(1);
    // The car still dies, but by now the stored result, the rank and the killer's name must no
    // longer change.
    human.PlayerDied();
    EXPECT_TRUE(f.state->IsPlayerWin());
    EXPECT_EQ(f.state->PlayerCarRank(), 1);
    EXPECT_EQ(f.state->LastCollidedPlayerName(), "") << "a winner is killed by nobody";
}

TEST(CarElimination, TheWinIsDeclaredOnlyWhileTheHumansCarExistsAndIsNotDead) {
    enum class Human { Alive, Dead, Gone };
    struct Case {
        const char* name;
        Human human;
        bool wins;
    };
    const Case cases[] = {
        {"the human alive and shielded", Human::Alive, true},
        {"the human dead but not yet removed", Human::Dead, false},
        {"the human's car gone", Human::Gone, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KnockoutFixture f;
        PlayerCarMovement& human = f.Human(0, At(0));
        AICarMovement& rival = f.Rival(1, At(20));
        f.Frames(2);
        auto* controller = human.GetComponent<PlayerCarController>();
        // The human wears a shield before the deciding death, so that the win has a bubble to
        // hide.
        ASSERT_TRUE(DropShield(human.GetTransform().position()));
        f.Frames(2);
        ASSERT_TRUE(controller->shieldObj->activeSelf());
        if (c.human == Human::Dead) human.PlayerDied();
        if (c.human == Human::Gone) {
            f.scene().Destroy(human.Object());
            // Gives the destroyed car a frame to be gone before the last rival dies.
            f.Frames(1);
        }
        // Both records are emptied just before the deciding death, so what they hold afterwards
        // was caused by it.
        f.screenOps.clear();
        f.logLines.clear();
        rival.EnemyDied();

        const bool logged = std::count(f.logLines.begin(), f.logLines.end(), "Human Player Winner") == 1;
        EXPECT_EQ(logged, c.wins);
        EXPECT_EQ(f.state->IsPlayerWin(), c.wins);
        if (c.wins) {
            EXPECT_EQ(f.state->PlayerCarRank(), 1);
            EXPECT_TRUE(PlayerCarController::isHumanPlayerWinner);
            EXPECT_TRUE(controller->crownObj->activeSelf());
            // The shield has most of its 15 s left, so it is the win that takes the bubble away.
            EXPECT_FALSE(controller->shieldObj->activeSelf());
            // The order counts too: the HUD goes off before the victory panel comes on.
            EXPECT_EQ(f.screenOps,
                      (std::vector<std::string>{"ActivateGameHUDPanel off", "ActivateGameVictoryPanel on"}));
        } else {
            EXPECT_FALSE(PlayerCarController::isHumanPlayerWinner);
            EXPECT_TRUE(f.screenOps.empty());
        }
    }
}

TEST(CarElimination, ConfettiBurstsFollowTheWinnersCar) {
    KnockoutFixture f;
    f.match->confettiRainbowExpPref =
        f.library.Load<eng::Template>("@templates/effects/ConfettiRainbow").asset;
    ASSERT_NE(f.match->confettiRainbowExpPref, nullptr);
    PlayerCarMovement& human = f.Human(0, At(0));
    f.Frames(2);
    // Refs, not plain pointers: a burst that is removed later leaves an empty entry, which still
    // counts in the total at the end.
    std::vector<eng::Ref<eng::GameObject>> seen;
    auto check = [&] {
        const eng::Vec3 car = human.GetTransform().position();
        for (eng::GameObject* burst : f.Named("ConfettiRainbow")) {
            // Each burst is measured once, when it is first found, because the car moves on
            // afterwards and its distance would no longer say where the burst was set off.
            if (std::find(seen.begin(), seen.end(), burst) != seen.end()) continue;
            seen.emplace_back(*burst);
            const eng::Vec3 p = burst->GetTransform().position();
            // A burst appears level with the car in z, 4 to 8 above it and up to 6 to either side.
            EXPECT_NEAR(p.z, car.z, 1e-3);
            EXPECT_GE(p.y - car.y, 4.0f - 1e-3);
            EXPECT_LE(p.y - car.y, 8.0f + 1e-3);
            EXPECT_LE(std::abs(p.x - car.x), 6.0f + 1e-3);
        }
    };
    // With the human alone in the list this call decides the win. The check follows before a frame
    // has run, so a burst set off inside the call is measured too.
    CheckForPlayerWinner(*f.match);
    check();
    for (int frame = 1; frame <= 6 * 60; ++frame) {
        // The car moves 0.05 a frame, 3 units a second, and ends at z = 18. A burst placed where
        // the car stood at the win would miss the z check by far.
        KnockoutFixture::Body(human).SetPosition({0, human.GetTransform().position().y, 0.05f * frame});
        f.Frames(1);
        check();
    }
    EXPECT_EQ(seen.size(), 4u);
}

}  // namespace

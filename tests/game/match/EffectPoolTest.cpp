// The match's explosion copies: a copy is re-shown where it is asked for, from its first particle;
// a copy still playing is never taken; effects that cannot tell when they are over are not kept.
#include <gtest/gtest.h>

#include <vector>

#include "engine/assets/Template.h"
#include "engine/render/ParticleEffect.h"
#include "game/match/EffectPool.h"
#include "tests/support/AssetFixture.h"

namespace {

using kurvo::EffectPool;

constexpr float DT = 0.05f;
const eng::Quat UPRIGHT{1, 0, 0, 0};

// Particles with no speed stay where their effect was played, so a sample shows the spot.
struct EffectPoolTest : test::AssetFixture, ::testing::Test {
    std::shared_ptr<eng::Template> burst, silent;
    eng::GameObject* gameplay = nullptr;

    EffectPoolTest() {
        Write("templates/Burst.json", R"({"name": "Burst",
            "components": [{"type": "ParticleEffect", "count": 6, "lifetime": 0.5, "lifetimeSpread": 0, "speed": 0}],
            "children": [{"name": "Smoke", "position": [0, 1, 0],
                "components": [{"type": "ParticleEffect", "count": 4, "lifetime": 1, "lifetimeSpread": 0, "speed": 0}]}]})");
        Write("templates/Silent.json", R"({"name": "Silent", "components": [{"type": "TrailRenderer"}]})");
        burst = library->Load<eng::Template>("@templates/Burst").asset;
        silent = library->Load<eng::Template>("@templates/Silent").asset;
        gameplay = &scene().CreateObject("GamePlay");
    }

    static std::vector<eng::ParticleEffect*> Effects(eng::GameObject& copy) {
        std::vector<eng::ParticleEffect*> out;
        copy.GetComponentsInChildren(out, true);
        return out;
    }
    // Every particle of the copy in flight from its start, at the spot (the smoke one unit up).
    static void ExpectPlayingFromStartAt(eng::GameObject& copy, eng::Vec3 spot) {
        EXPECT_TRUE(copy.activeInHierarchy());
        const std::vector<eng::ParticleEffect*> fx = Effects(copy);
        ASSERT_EQ(fx.size(), 2u);
        for (eng::ParticleEffect* p : fx) {
            const eng::Vec3 at = p->Object().Name() == "Smoke" ? spot + eng::Vec3(0, 1, 0) : spot;
            EXPECT_TRUE(p->IsPlaying()) << p->Object().Name();
            EXPECT_FLOAT_EQ(p->Elapsed(), 0);
            EXPECT_EQ(p->AliveCount(), p->count) << p->Object().Name();
            EXPECT_EQ(p->Sample(0).position, at) << p->Object().Name();
        }
    }
};

TEST_F(EffectPoolTest, AnIdleCopyIsShownAgainAtTheNewSpotFromItsFirstParticle) {
    EffectPool pool;
    pool.Prewarm(burst, &gameplay->GetTransform());
    ASSERT_EQ(pool.Count(*burst), 1);
    eng::GameObject* copy = scene().Find("GamePlay/Burst");
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->activeSelf());  // hidden until a knock-out needs it
    for (eng::ParticleEffect* p : Effects(*copy)) EXPECT_FALSE(p->IsPlaying());

    const eng::Vec3 first{3, 0, 4}, second{-7, 2, 1};
    EXPECT_EQ(pool.Show(burst, first, UPRIGHT, &gameplay->GetTransform()), copy);
    ExpectPlayingFromStartAt(*copy, first);
    Frames(30, DT);  // 1.5 s: both parts are over
    for (eng::ParticleEffect* p : Effects(*copy)) ASSERT_TRUE(p->IsFinished());

    EXPECT_EQ(pool.Show(burst, second, UPRIGHT, &gameplay->GetTransform()), copy);
    EXPECT_EQ(pool.Count(*burst), 1);
    EXPECT_EQ(copy->GetTransform().parent(), &gameplay->GetTransform());
    ExpectPlayingFromStartAt(*copy, second);
}

TEST_F(EffectPoolTest, ACopyStillPlayingIsNotTakenForTheNextExplosion) {
    EffectPool pool;
    pool.Prewarm(burst, &gameplay->GetTransform());
    const eng::Vec3 first{3, 0, 4}, second{-7, 2, 1};
    eng::GameObject* a = pool.Show(burst, first, UPRIGHT, &gameplay->GetTransform());
    Frames(12, DT);  // 0.6 s: the burst is over, its smoke still rises
    eng::GameObject* b = pool.Show(burst, second, UPRIGHT, &gameplay->GetTransform());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(pool.Count(*burst), 2);
    ExpectPlayingFromStartAt(*b, second);
    const std::vector<eng::ParticleEffect*> fx = Effects(*a);
    for (eng::ParticleEffect* p : fx)
        if (p->Object().Name() == "Smoke") {
            EXPECT_TRUE(p->IsPlaying());
            EXPECT_EQ(p->Sample(0).position, first + eng::Vec3(0, 1, 0));
        }

    // The copy made on demand is kept: once both are over, neither is made again.
    Frames(30, DT);
    pool.Show(burst, first, UPRIGHT, &gameplay->GetTransform());
    pool.Show(burst, second, UPRIGHT, &gameplay->GetTransform());
    EXPECT_EQ(pool.Count(*burst), 2);
}

TEST_F(EffectPoolTest, CopiesKeptForAnotherParentAreNotMovedAcross) {
    EffectPool pool;
    eng::GameObject& other = scene().CreateObject("OtherRound");
    pool.Prewarm(burst, &other.GetTransform());
    eng::GameObject* copy = pool.Show(burst, {1, 0, 1}, UPRIGHT, &gameplay->GetTransform());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetTransform().parent(), &gameplay->GetTransform());
    EXPECT_EQ(pool.Count(*burst), 2);
}

TEST_F(EffectPoolTest, AnEffectWithoutParticlesIsMadeEachTimeAndNeverKept) {
    EffectPool pool;
    pool.Prewarm(silent, &gameplay->GetTransform());
    Frames(1, DT);
    EXPECT_EQ(pool.Count(*silent), 0);
    EXPECT_EQ(scene().Find("GamePlay/Silent"), nullptr);  // the trial copy is gone again
    eng::GameObject* a = pool.Show(silent, {1, 0, 0}, UPRIGHT, &gameplay->GetTransform());
    eng::GameObject* b = pool.Show(silent, {2, 0, 0}, UPRIGHT, &gameplay->GetTransform());
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->GetTransform().position(), eng::Vec3(1, 0, 0));
    EXPECT_EQ(pool.Count(*silent), 0);
    EXPECT_EQ(pool.Show(nullptr, {}, UPRIGHT, nullptr), nullptr);
}

}  // namespace

// Copies made hidden in the lobby and shown once each in the match: a copy's components start
// only once it is shown, as a copy built there would; each copy is shown once, then new ones are
// built; the copies never shown go when asked.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/assets/Template.h"
#include "engine/render/ParticleEffect.h"
#include "game/match/StandByCopies.h"
#include "tests/support/AssetFixture.h"
#include "tests/support/NewCalls.h"
#include "tests/support/Recorder.h"

namespace {

using kurvo::StandByCopies;
using test::Calls;

// Drives StandByCopies through a small scene built from two JSON templates written on the spot.
// Make puts hidden copies under a parent, Show hands one out at a place, and the frames stepped in
// between run the start and destroy passes. The burst template logs its hooks to the shared list
// behind Calls(), which the tests count. The pickup template has no recorder and serves the heap
// test, which reads a counter of allocations instead.
constexpr float DT = 0.05f;
const eng::Quat UPRIGHT{1, 0, 0, 0};

struct StandByCopiesTest : test::AssetFixture, ::testing::Test {
    std::shared_ptr<eng::Template> burst, pickup;
    eng::GameObject* gameplay = nullptr;

    StandByCopiesTest() {
        // With no spread and no speed, each burst lasts exactly 0.5 s, or 10 frames of DT, and its
        // particles stay where they were emitted.
        Write("templates/Burst.json", R"({"name": "Burst",
            "components": [{"type": "ParticleEffect", "count": 6, "lifetime": 0.5, "lifetimeSpread": 0, "speed": 0},
                           {"type": "HookRecorder", "label": "burst"}]})");
        Write("templates/Pickup.json", R"({"name": "Pickup", "layer": 13,
            "components": [{"type": "SphereCollider", "isTrigger": true, "radius": 1.3}],
            "children": [{"name": "Glow",
                "components": [{"type": "ParticleEffect", "count": 6, "lifetime": 0.5, "lifetimeSpread": 0, "speed": 0}]}]})");
        burst = library->Load<eng::Template>("@templates/Burst").asset;
        pickup = library->Load<eng::Template>("@templates/Pickup").asset;
        gameplay = &scene().CreateObject("GamePlay");
        // The log outlives a single fixture, so it is emptied here; the counts in each test are
        // then totals since its beginning.
        Calls().clear();
    }
    static long Starts() { return std::count(Calls().begin(), Calls().end(), std::string("burst.Start")); }
};

TEST_F(StandByCopiesTest, ACopyStartsOnlyOnceShownAndPlaysFromItsFirstParticleWhereItIsShown) {
    StandByCopies copies;
    copies.Make(burst, 2, &gameplay->GetTransform());
    Frames(5, DT);
    EXPECT_EQ(copies.Waiting(), 2);
    EXPECT_EQ(Starts(), 0) << "a hidden copy must not start before it is shown";

    const eng::Vec3 spot{3, 0, 4};
    eng::GameObject* shown = copies.Show(burst, spot, UPRIGHT, &gameplay->GetTransform());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetTransform().parent(), &gameplay->GetTransform());
    EXPECT_TRUE(shown->activeInHierarchy());
    // Show activates the copy at once, but its Start waits for the next frame.
    EXPECT_EQ(Starts(), 0);
    auto* fx = shown->GetComponent<eng::ParticleEffect>();
    ASSERT_NE(fx, nullptr);
    EXPECT_TRUE(fx->IsPlaying());
    EXPECT_FLOAT_EQ(fx->Elapsed(), 0);
    // Speed 0 makes this exact: a particle emitted before the copy was moved would not be at the
    // spot.
    EXPECT_EQ(fx->Sample(0).position, spot);
    Frames(1, DT);
    EXPECT_EQ(Starts(), 1) << "it starts in the first start pass after it is shown";
    EXPECT_EQ(copies.Waiting(), 1);
}

TEST_F(StandByCopiesTest, EachCopyIsShownOnceThenNewOnesAreBuilt) {
    StandByCopies copies;
    copies.Make(burst, 2, &gameplay->GetTransform());
    eng::GameObject* a = copies.Show(burst, {1, 0, 0}, UPRIGHT, &gameplay->GetTransform());
    // 30 frames of 0.05 s are 1.5 s, three times the burst's lifetime.
    Frames(30, DT);  // a's burst is long over: still it is not shown again
    eng::GameObject* b = copies.Show(burst, {2, 0, 0}, UPRIGHT, &gameplay->GetTransform());
    // Two copies were made and both are taken by now, so this one has to be built on the spot.
    eng::GameObject* c = copies.Show(burst, {3, 0, 0}, UPRIGHT, &gameplay->GetTransform());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_NE(a, b);
    EXPECT_NE(b, c);
    EXPECT_NE(a, c);
    EXPECT_EQ(c->GetTransform().position(), eng::Vec3(3, 0, 0));
    Frames(1, DT);
    // One Start from a during the long run, and one each from b and c in this last frame.
    EXPECT_EQ(Starts(), 3);

    // Waiting copies are for their own template and parent only.
    copies.Make(burst, 1, &gameplay->GetTransform());
    eng::GameObject* elsewhere = copies.Show(burst, {4, 0, 0}, UPRIGHT, nullptr);
    ASSERT_NE(elsewhere, nullptr);
    EXPECT_EQ(elsewhere->GetTransform().parent(), nullptr);
    // The null parent did not match, so the copy made under gameplay is still waiting.
    EXPECT_EQ(copies.Waiting(), 1);
}

TEST_F(StandByCopiesTest, OnlyTheCopiesNeverShownAreRemoved) {
    StandByCopies copies;
    copies.Make(burst, 3, nullptr);
    // A handle rather than a raw pointer, because it turns null if the object is destroyed, which
    // the check below relies on.
    eng::Ref<eng::GameObject> shown(copies.Show(burst, {1, 0, 0}, UPRIGHT, nullptr));
    copies.DestroyUnshown();
    Frames(1, DT);
    EXPECT_EQ(copies.Waiting(), 0);
    EXPECT_TRUE(shown != nullptr);
    // Three made less one shown leaves two.
    EXPECT_EQ(std::count(Calls().begin(), Calls().end(), std::string("burst.Destroy")), 2);

    StandByCopies none;
    // A null template is accepted: nothing is made, and Show answers with null.
    none.Make(nullptr, 2, nullptr);
    EXPECT_EQ(none.Show(nullptr, {}, UPRIGHT, nullptr), nullptr);
}

// The match's point: with the copies made, showing one, its collider coming on and its removal
// take nothing from the heap, in any match after the first.
TEST_F(StandByCopiesTest, ShowingAndRemovingACopyTakesNothingFromTheHeapOnceWarmedUp) {
    // Overwritten in each round, so the final check judges the third match alone; the earlier two
    // may allocate while storage grows.
    long calls = 0;
    for (int match = 0; match < 3; ++match) {
        eng::GameObject& gameplayOfMatch = scene().CreateObject("GamePlay");
        StandByCopies copies;
        copies.Make(pickup, 2, &gameplayOfMatch.GetTransform());
        Frames(2, DT);
        // Counting begins after Make and two settling frames, so building the copies is left out.
        const long before = test::NewCalls();
        // As many shows as copies made; a third would build a new one and allocate.
        for (int i = 0; i < 2; ++i) {
            eng::GameObject* shown = copies.Show(pickup, {static_cast<float>(i), 1.5f, 0}, UPRIGHT,
                                                 &gameplayOfMatch.GetTransform());
            Frames(3, DT);
            if (shown) scene().Destroy(*shown);
            Frames(1, DT);
        }
        // Read before the parent is destroyed, which keeps the match's teardown out of the count.
        calls = test::NewCalls() - before;
        scene().Destroy(gameplayOfMatch);
        Frames(1, DT);
    }
    EXPECT_EQ(calls, 0);
}

}  // namespace

// The match controller's timed events on the shipped templates: the shield pick-ups and the hole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/assets/Template.h"
#include "tests/game/cars/KnockoutFixture.h"

namespace {

using namespace kurvo;
using test::KnockoutFixture;

TEST(GameControllerOutcome, AtMostTwoShieldsTheSecondOneSecondLaterThanTwiceTheFirst) {
    KnockoutFixture f;
    f.match->shieldPowerUpPref = f.library.Load<eng::Template>("@templates/effects/ShieldPowerUp").asset;
    ASSERT_NE(f.match->shieldPowerUpPref, nullptr);
    // Taken before StartGame, so the recorded times are seconds since the match began.
    const double play = eng::Time().time;
    f.match->StartGame();
    std::vector<double> appeared;
    // Runs 130 seconds at 60 frames a second. The second shield is due by about 81 seconds, twice
    // the longest wait of 40 plus 1, and the remaining time shows that no third one follows.
    for (int frame = 0; frame < 130 * 60; ++frame) {
        f.Frames(1);
        const auto shields = f.Shown("ShieldPowerUp");
        // A shield is recorded in the frame where the count first passes the number already seen,
        // so its time is accurate to about a frame.
        if (shields.size() > appeared.size()) {
            appeared.push_back(eng::Time().time - play);
            const eng::GameObject& s = *shields.back();
            EXPECT_EQ(s.GetTransform().parent(), &f.match->GetTransform());
            EXPECT_NEAR(s.GetTransform().position().y, 1.5f, 1e-4);
            EXPECT_NEAR(s.GetTransform().position().z, 150, 1e-4);  // the fixture's one target point
        }
    }
    ASSERT_EQ(appeared.size(), 2u);
    EXPECT_EQ(f.match->shieldCounter, 2);
    const double s = appeared[0];
    EXPECT_GE(s, 20.0 - 1e-6);
    EXPECT_LE(s, 40.0 + 1.0 / 60);
    // The second wait is the first one plus a second: a first shield at 25 s puts the next at 25 +
    // 26 = 51 s. Both times fall on frame boundaries, hence the tolerance of two frames.
    EXPECT_NEAR(appeared[1] - appeared[0], s + 1.0, 2.0 / 60);
}

// The barrier comes on at once, the deep collider at about 2 s, and at about 4 s the sunken piece
// and the old colliders go off together. Each step is probed shortly before and after it is due.
TEST(GameControllerOutcome, TheHoleOpensInItsOrder) {
    KnockoutFixture f;
    f.scene().Destroy(f.match->Object());  // the arena's own controller takes over
    f.Frames(1);
    std::string error;
    eng::GameObject* root =
        eng::Instantiate("@templates/gameplay/Round0", eng::Vec3(0), eng::Quat(1, 0, 0, 0), nullptr, &error);
    ASSERT_NE(root, nullptr) << error;
    GameController& arena = *root->GetComponent<GameController>();
    f.Frames(1);
    eng::GameObject& piece = *arena.trackHoleObj;
    eng::GameObject& barrier = *arena.obstacleColliderObj;
    eng::GameObject& bottom = *arena.deepColliderObj;
    ASSERT_FALSE(arena.existingColliderObjList.empty());
    auto oldBodiesOn = [&] {
        for (auto& o : arena.existingColliderObjList)
            if (!o->activeSelf()) return false;
        return true;
    };
    // Both must start off, or the checks after the call would prove nothing.
    ASSERT_FALSE(barrier.activeSelf());
    ASSERT_FALSE(bottom.activeSelf());

    arena.MakeHoleInTrack();
    EXPECT_TRUE(barrier.activeSelf());
    EXPECT_FALSE(bottom.activeSelf());
    // 1.95 s and then 2.05 s bracket the moment the deep collider comes on.
    f.Seconds(1.95);
    EXPECT_FALSE(bottom.activeSelf());
    f.Seconds(0.1);
    EXPECT_TRUE(bottom.activeSelf());
    f.Seconds(1.8);  // 3.85 s
    EXPECT_TRUE(piece.activeSelf());
    EXPECT_GT(piece.GetTransform().position().y, -6.0f);
    EXPECT_TRUE(oldBodiesOn());
    // Now at 4.05 s: the piece has stopped at exactly -6 and is hidden, while the barrier stays
    // on.
    f.Seconds(0.2);
    EXPECT_FALSE(piece.activeSelf());
    EXPECT_FLOAT_EQ(piece.GetTransform().position().y, -6.0f);
    for (auto& o : arena.existingColliderObjList) EXPECT_FALSE(o->activeSelf()) << o->Name();
    EXPECT_TRUE(barrier.activeSelf());
}

TEST(GameControllerOutcome, ChangingTheCarLeavesAStaleEntryAndTheRespawnUsesTheStartRotation) {
    KnockoutFixture f;
    f.scene().Destroy(f.match->Object());
    f.Frames(1);
    eng::GameObject* root =
        eng::Instantiate("@templates/gameplay/Round0", eng::Vec3(0), eng::Quat(1, 0, 0, 0));
    ASSERT_NE(root, nullptr);
    GameController& arena = *root->GetComponent<GameController>();
    f.Frames(2);
    ASSERT_EQ(arena.gamePlayCarList.size(), 1u);
    // A Ref tests false once its object is destroyed, so the old car can still be asked about
    // after the change.
    eng::Ref<eng::GameObject> first = arena.playerCarObject->Object();

    arena.UpdatePlayerCar();
    f.Frames(2);
    EXPECT_FALSE(first);
    // The old car's slot stays in the list as null beside the new car, so code that walks this
    // list must expect null entries.
    ASSERT_EQ(arena.gamePlayCarList.size(), 2u);
    EXPECT_EQ(std::count(arena.gamePlayCarList.begin(), arena.gamePlayCarList.end(), nullptr), 1);
    PlayerCarMovement& second = *arena.playerCarObject;
    EXPECT_NE(&second.Object(), nullptr);

    // The fallen human comes back on the first free respawn marker, facing like the start marker.
    second.PlayerDied();
    arena.CheckForNullCarEntry();
    f.scene().Destroy(second.Object());
    f.Frames(1);
    // The marker is turned after the cars above were made, so the respawned car can match it only
    // by using the marker's rotation at respawn.
    arena.playerCarPosition->GetTransform().SetRotation(eng::Euler(0, 70, 0));
    arena.RespawnPlayerCar();
    f.Frames(2);
    PlayerCarMovement* back = arena.playerCarObject.Get();
    ASSERT_NE(back, nullptr);
    const eng::Vec3 marker = arena.playerRespawnOptions[0]->GetTransform().position();
    EXPECT_NEAR(back->GetTransform().position().x, marker.x, 1e-3);
    EXPECT_NEAR(back->GetTransform().position().z, marker.z, 1e-3);
    const eng::Quat start = arena.playerCarPosition->GetTransform().rotation();
    // A quaternion and its negative are the same rotation, so the dot product may be 1 or -1 when
    // the two agree.
    EXPECT_NEAR(std::abs(glm::dot(back->GetTransform().rotation(), start)), 1.0f, 1e-3);
}

}  // namespace

// A whole match on the shipped round-0 arena, headless: the human drives straight off, the rivals
// knock each other out, every dead car explodes and is removed, and the fall ends in game over.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/assets/Template.h"
#include "tests/game/cars/KnockoutFixture.h"

namespace {

using namespace kurvo;

TEST(MatchOutcome, AMatchPlaysOutToTheLastRivalAndEveryDeadCarIsRemoved) {
    test::KnockoutFixture f;
    std::map<std::string, double> died, removed;
    const int sink = eng::Trace::AddSink([&](const nlohmann::json& e) {
        if (e.value("kind", "") != "match") return;
        const std::string event = e.value("event", "");
        if (event == "died") died[e.value("car", "")] = e.value("t", 0.0);
        if (event == "removed") removed[e.value("car", "")] = e.value("t", 0.0);
    });
    // Only the arena: the fixture's endless floor and bare controller make way.
    f.scene().Destroy(f.match->Object());
    f.scene().Destroy(*f.scene().Find("Floor"));
    f.Frames(1);
    eng::GameObject* root =
        eng::Instantiate("@templates/gameplay/Round0", eng::Vec3(0), eng::Quat(1, 0, 0, 0));
    ASSERT_NE(root, nullptr);
    GameController& arena = *root->GetComponent<GameController>();
    f.Frames(1);
    const std::string human = arena.playerCarObject->Object().Name();
    arena.StartGame();
    f.Seconds(4);  // the lobby fills
    ASSERT_EQ(arena.gamePlayCarList.size(), 10u);
    for (int i = 0; i < 120 * 60 && arena.gamePlayCarList.size() > 1; ++i) f.Frames(1);
    f.Seconds(3.5);  // the last explosions and removals
    eng::Trace::RemoveSink(sink);

    ASSERT_LE(arena.gamePlayCarList.size(), 1u) << "the rivals knock each other out within two minutes";
    ASSERT_TRUE(died.count(human));
    EXPECT_FALSE(f.state->IsPlayerWin());
    EXPECT_EQ(std::count(f.screenOps.begin(), f.screenOps.end(), "ActivateGameOverPanel on"), 1);
    EXPECT_GE(died.size(), 9u);
    for (const auto& [car, t] : died) {
        SCOPED_TRACE(car);
        ASSERT_TRUE(removed.count(car));
        // Fired on landing below the arena (or 1 s after a dip), removed 2 s after the explosion.
        EXPECT_GE(removed[car] - t, 2.0);
        EXPECT_LE(removed[car] - t, 6.0);
    }
    for (const auto& entry : arena.gamePlayCarList) {
        ASSERT_TRUE(entry);
        EXPECT_FALSE(entry->GetComponent<AICarMovement>()->isDead);
    }
}

}  // namespace

// A whole lobby and the first seconds of a match on the shipped round-0 arena, headless: the
// rivals drive and ram, and the human's car steers by the raw pointer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/assets/Template.h"
#include "game/data/DataCollection.h"
#include "game/data/DataStorage.h"
#include "tests/game/cars/CarFixture.h"

namespace {

using namespace kurvo;

struct ArenaMatch : test::CarFixture {
    GameController* arena = nullptr;

    explicit ArenaMatch(int round, int level) {
        state->SetCurrentRoundIndex(round);
        state->SetCurrentLevelNumber(level);
        scene().Destroy(match->Object());  // the fixture's bare controller makes way for the arena's
        Frames(1);
        std::string error;
        eng::GameObject* root = eng::Instantiate("@templates/gameplay/Round" + std::to_string(round),
                                                 eng::Vec3(0), eng::Quat(1, 0, 0, 0), nullptr, &error);
        EXPECT_NE(root, nullptr) << error;
        arena = root->GetComponent<GameController>();
        Frames(1);  // set-up: the human's car stands on its marker
    }
    // Handles: a rival knocked out during the run is destroyed 2 s after its explosion.
    std::vector<eng::Ref<AICarMovement>> Rivals() const {
        std::vector<eng::Ref<AICarMovement>> out;
        for (eng::Transform* t : arena->carsParent->GetTransform().Children())
            if (auto* rival = t->Object().GetComponent<AICarMovement>()) out.emplace_back(rival);
        return out;
    }
};

TEST(MatchPlay, RivalsDriveAndRamWhileTheHumanSteersByThePointer) {
    ArenaMatch m(0, 1);
    eng::Ref<PlayerCarMovement> human = m.arena->playerCarObject;
    ASSERT_NE(human, nullptr);
    const eng::Vec3 humanStart = human->GetTransform().position();

    // The human holds the right half, then the left half, then lets go, in turns of 1.5 s.
    int frame = 0;
    m.input.beforePoll = [&](eng::ScriptedInput& in) {
        const int phase = (frame++ / 90) % 3;
        if (phase == 2)
            in.ReleasePointer();
        else
            in.SetPointer(true, {phase == 0 ? 1100.0f : 180.0f, 360});
    };
    m.arena->StartGame();
    m.Frames(240);  // 4 s: the lobby is over
    ASSERT_TRUE(GameController::gameStarted);
    const std::vector<eng::Ref<AICarMovement>> rivals = m.Rivals();
    ASSERT_EQ(rivals.size(), 9u);
    std::map<const AICarMovement*, eng::Vec3> last;
    std::map<const AICarMovement*, float> driven;
    std::map<const AICarMovement*, bool> wasRammed;  // seen while the rival still existed
    for (const auto& r : rivals) last[r.Get()] = r->GetTransform().position();

    // The human's car may be knocked out on the way (and removed 2 s after its explosion): its
    // steering is measured while it is in play.
    float turnedRight = 0, turnedLeft = 0, humanTravel = 0;
    for (int i = 0; i < 540; ++i) {  // 9 s of play
        const bool humanInPlay = human && !human->isDead;
        const float before = humanInPlay ? test::CarFixture::Yaw(human->Object()) : 0;
        const bool right = m.input.Held() && m.input.Position().x > 640;
        const bool left = m.input.Held() && m.input.Position().x <= 640;
        m.Frames(1);
        if (humanInPlay && human) {
            float d = test::CarFixture::Yaw(human->Object()) - before;
            d = std::fmod(d + 540.0f, 360.0f) - 180.0f;
            if (right) turnedRight += d;
            if (left) turnedLeft += d;
            humanTravel = std::max(humanTravel, eng::Distance(human->GetTransform().position(), humanStart));
        }
        for (const auto& ref : rivals) {
            const AICarMovement* r = ref.Get();
            if (!r) continue;
            wasRammed[r] = wasRammed[r] || r->lastCollidedEnemy;
            if (r->isDead) continue;
            driven[r] += eng::Distance(r->GetTransform().position(), last[r]);
            last[r] = r->GetTransform().position();
        }
    }

    EXPECT_GT(turnedRight, 90);
    EXPECT_LT(turnedLeft, -90);
    EXPECT_GT(humanTravel, 5);
    int rammed = 0;
    for (const auto& [r, yes] : wasRammed) rammed += yes ? 1 : 0;
    EXPECT_GE(rammed, 3);
    size_t inPlay = human && !human->isDead ? 1 : 0;
    for (const auto& ref : rivals) {
        const AICarMovement* r = ref.Get();
        if (!r || r->isDead) continue;  // knocked out during the run
        ++inPlay;
        const eng::Vec3 p = r->GetTransform().position();
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        EXPECT_GT(driven[r], 40) << r->Object().Name();
    }
    // Every car still in play is in the match list, and no other: the dead have left it.
    EXPECT_EQ(m.arena->gamePlayCarList.size(), inPlay);
}

// Each round fills its lobby from its own markers and plays on; the same seed plays the same match.
TEST(MatchPlay, EveryRoundPlaysAndRepeatsItselfFromItsSeed) {
    const size_t rivals[] = {9, 11, 13};
    for (int round = 0; round < 3; ++round) {
        std::vector<eng::Vec3> runs[2];
        for (int run = 0; run < 2; ++run) {
            ArenaMatch m(round, 14);
            m.engine.random.Seed(77);
            m.arena->StartGame();
            m.Frames(6 * 60);
            EXPECT_TRUE(GameController::gameStarted) << round;
            // Every marker gave a rival (some may be knocked out already).
            EXPECT_TRUE(m.arena->aiCarPositionsList.empty()) << round;
            EXPECT_LE(m.Rivals().size(), rivals[round]) << round;
            for (auto& car : m.arena->gamePlayCarList) runs[run].push_back(car->GetTransform().position());
        }
        ASSERT_EQ(runs[0].size(), runs[1].size()) << round;
        for (size_t i = 0; i < runs[0].size(); ++i)
            EXPECT_EQ(runs[0][i], runs[1][i]) << round << " car " << i;
    }
}

}  // namespace

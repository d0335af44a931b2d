#include "app/MatchInvariants.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "game/cars/AICarMovement.h"
#include "game/cars/PlayerCarMovement.h"
#include "game/data/DataStorage.h"
#include "game/match/GameController.h"
#include "game/screens/EnvironmentController.h"
#include "game/state/GameManager.h"

namespace kurvo {

namespace {

template <class T>
int CountLive(const eng::Scene& scene) {
    int n = 0;
    std::vector<eng::Transform*> open;
    for (eng::GameObject* root : scene.Roots()) open.push_back(&root->GetTransform());
    while (!open.empty()) {
        eng::Transform* t = open.back();
        open.pop_back();
        if (!t->Object().IsDestroyed() && t->Object().GetComponent<T>()) ++n;
        for (eng::Transform* child : t->Children()) open.push_back(child);
    }
    return n;
}

void Expect(std::vector<std::string>& broken, bool holds, const std::string& what) {
    if (!holds) broken.push_back(what);
}

}  // namespace

std::vector<std::string> CheckBetweenMatches(eng::Engine& engine) {
    std::vector<std::string> broken;
    eng::Scene& scene = engine.GetScene();
    const int gameplays = CountLive<GameController>(scene);
    const int environments = CountLive<EnvironmentController>(scene);
    Expect(broken, gameplays == 1, "gameplay objects: " + std::to_string(gameplays));
    Expect(broken, environments == 1, "environments: " + std::to_string(environments));
    const int coins = DataStorage::RetrieveEarnedCoins();
    const int round = DataStorage::RetrieveCurrentRoundIndex();
    const int level = DataStorage::RetrieveCurrentLevelNumber();
    Expect(broken, coins >= 0, "stored coins: " + std::to_string(coins));
    Expect(broken, round >= 0 && round <= 2, "stored round index: " + std::to_string(round));
    Expect(broken, level >= 1, "stored level: " + std::to_string(level));
    if (GameManager* state = GameManager::Instance()) {
        Expect(broken, state->CurrentRoundIndex() >= 0 && state->CurrentRoundIndex() <= 2,
               "round index: " + std::to_string(state->CurrentRoundIndex()));
        Expect(broken, state->CurrentLevelNumber() >= 1,
               "level: " + std::to_string(state->CurrentLevelNumber()));
    } else {
        broken.push_back("no game state");
    }
    if (GameController* match = GameController::Instance())
        for (const auto& car : match->gamePlayCarList)
            Expect(broken, car.Get() != nullptr, "a dead car in the new match list");
    const size_t orphans = scene.OrphanedWorkCount();
    Expect(broken, orphans == 0,
           "delayed calls or routines of destroyed objects: " + std::to_string(orphans));
    return broken;
}

std::vector<std::string> CheckAtGameOver(eng::Engine&) {
    std::vector<std::string> broken;
    // A car leaves the list when it dies, so none that died may still be in it. A car that went
    // without dying (it fell through the hole or off the edge untouched) leaves a stale entry
    // that the next death clears; when no car dies after it, the entry is still there at game
    // over, and the new match's list is checked instead.
    if (GameController* match = GameController::Instance()) {
        int dead = 0;
        for (const auto& entry : match->gamePlayCarList) {
            const eng::GameObject* car = entry.Get();
            if (!car) continue;
            const auto* human = car->GetComponent<PlayerCarMovement>();
            const auto* rival = car->GetComponent<AICarMovement>();
            dead += (human && human->isDead) || (rival && rival->isDead) ? 1 : 0;
        }
        Expect(broken, dead == 0, "dead cars in the match list at game over: " + std::to_string(dead));
    }
    return broken;
}

}  // namespace kurvo

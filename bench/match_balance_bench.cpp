// How the rivals' tuning plays against a simple human bot, by level: many short headless matches
// on the shipped arenas, with the bot steering by the pointer (chase the nearest rival, turn back
// from the edge). A car whose centre passes the arena's edge counts as knocked out and leaves the
// match, as the walls will make it; the counters report, per match, the rivals the human knocked
// out (last hitter), the rivals knocked out by others or on their own, and how often and how soon
// the human fell. Measured figures, not pass or fail: run `match_balance_bench` and read them.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/assets/Template.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/physics/PhysicsSystem.h"
#include "game/cars/AICarMovement.h"
#include "game/cars/PlayerCarMovement.h"
#include "game/data/DataStorage.h"
#include "game/match/GameController.h"
#include "game/state/GameManager.h"

namespace {

using namespace kurvo;

constexpr float ARENA_RADIUS[] = {22, 25, 28};
constexpr int MATCH_FRAMES = 60 * 40;  // 40 s after the lobby

struct Outcome {
    int humanKills = 0;
    int otherFalls = 0;
    bool humanFell = false;
    float humanLife = 0;
    bool humanWon = false;
};

// Steering for the human: toward the nearest rival, back toward the centre near the edge.
float BotSteer(const eng::Transform& car, const std::vector<eng::GameObject*>& rivals, float radius) {
    const eng::Vec3 p = car.position();
    const eng::Vec3 f = car.forward();
    eng::Vec3 aim{0};
    const float r = std::hypot(p.x, p.z);
    if (r > radius - 4 && glm::dot(f, eng::Vec3(p.x, 0, p.z)) > 0) {
        aim = -p;
    } else {
        float best = 1e9f;
        for (eng::GameObject* o : rivals) {
            float d = eng::Distance(o->GetTransform().position(), p);
            if (d < best) {
                best = d;
                aim = o->GetTransform().position() - p;
            }
        }
    }
    aim.y = 0;
    if (eng::Angle(f, aim) < 8) return 0;
    return glm::dot(glm::cross(eng::Up(), f), aim) > 0 ? 1.0f : -1.0f;
}

Outcome PlayOne(int round, int level, uint64_t seed) {
    eng::AudioSystem audio{eng::AudioBackend::Null};
    eng::Engine engine;
    engine.random.Seed(seed);
    engine.AddSystem(audio);
    eng::ScriptedInput input;
    engine.SetInputSource(&input);
    eng::PhysicsSystem::Of(engine);
    auto& game = engine.GetScene().CreateObject("GameManager").AddComponent<GameManager>();
    game.SetCurrentRoundIndex(round);
    game.SetCurrentLevelNumber(level);
    DataStorage::StorePlayerCarIndex(static_cast<int>(seed % 6));  // the cheaper cars a new player has
    eng::GameObject* root = eng::Instantiate("@templates/gameplay/Round" + std::to_string(round), eng::Vec3(0),
                                             eng::Quat(1, 0, 0, 0));
    Outcome out;
    if (!root) return out;
    engine.Frame(1.0f / 60.0f);
    GameController& match = *root->GetComponent<GameController>();
    match.StartGame();
    engine.RunFrames(60 * 5);
    PlayerCarMovement* human = match.playerCarObject.Get();
    const float radius = ARENA_RADIUS[round];
    for (int frame = 0; frame < MATCH_FRAMES && human; ++frame) {
        std::vector<eng::GameObject*> rivals;
        for (auto& car : match.gamePlayCarList)
            if (car && car->GetComponent<AICarMovement>()) rivals.push_back(car.Get());
        if (rivals.empty()) {
            out.humanWon = true;
            break;
        }
        float d = BotSteer(human->GetTransform(), rivals, radius);
        input.SetPointer(d != 0, {d > 0 ? 1100.0f : 180.0f, 360});
        engine.Frame(1.0f / 60.0f);
        // Off the edge: out of the match.
        for (size_t i = 0; i < match.gamePlayCarList.size();) {
            eng::GameObject* car = match.gamePlayCarList[i].Get();
            eng::Vec3 p = car ? car->GetTransform().position() : eng::Vec3(0);
            if (car && std::hypot(p.x, p.z) < radius + 0.3f) {
                ++i;
                continue;
            }
            if (car) {
                if (auto* movement = car->GetComponent<PlayerCarMovement>()) {
                    out.humanFell = true;
                    out.humanLife = static_cast<float>(frame) / 60.0f;
                    human = nullptr;
                    movement->isDead = true;
                } else if (auto* rival = car->GetComponent<AICarMovement>()) {
                    rival->isDead = true;
                    if (rival->lastCollidedEnemy && rival->lastCollidedEnemy->CompareTag("Player"))
                        ++out.humanKills;
                    else
                        ++out.otherFalls;
                }
                engine.GetScene().Destroy(*car);
            }
            match.gamePlayCarList.erase(match.gamePlayCarList.begin() + static_cast<long>(i));
        }
    }
    if (!out.humanFell) out.humanLife = MATCH_FRAMES / 60.0f;
    engine.RemoveSystem(audio);
    return out;
}

void BM_MatchBalance(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    const int round = static_cast<int>(state.range(1));
    const int matches = 24;
    Outcome total;
    int fell = 0, won = 0;
    float life = 0;
    for (auto _ : state) {
        for (int m = 0; m < matches; ++m) {
            Outcome o = PlayOne(round, level, 1000 + static_cast<uint64_t>(m));
            total.humanKills += o.humanKills;
            total.otherFalls += o.otherFalls;
            fell += o.humanFell;
            won += o.humanWon;
            life += o.humanLife;
        }
    }
    state.counters["humanKills/match"] = total.humanKills / static_cast<double>(matches);
    state.counters["otherFalls/match"] = total.otherFalls / static_cast<double>(matches);
    state.counters["humanFell%"] = 100.0 * fell / matches;
    state.counters["humanWon%"] = 100.0 * won / matches;
    state.counters["humanLife_s"] = life / matches;
}
BENCHMARK(BM_MatchBalance)
    ->Args({1, 0})
    ->Args({1, 2})
    ->Args({5, 1})
    ->Args({13, 0})
    ->Args({13, 2})
    ->Args({20, 2})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// How the rivals' tuning plays against a simple human bot, by level: many short headless matches
// on the shipped arenas, with the bot steering by the pointer (chase the nearest rival, turn back
// from the edge). The counters report, per match, the rivals the human knocked out (its last
// hitter), the rivals knocked out by others or on their own, how often the human won and fell,
// and how long it lasted. Measured figures, not pass or fail: run `match_balance_bench`.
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
    bool humanPushed = false;  // the human fell within 1.5 s of a rival's hit
};

// Steering for the human, as a careful beginner plays: away from a dip ahead, back toward the
// centre near the edge, otherwise toward the nearest rival.
float BotSteer(const eng::Transform& car, const std::vector<eng::GameObject*>& rivals,
               const std::vector<eng::GameObject*>& dips, float radius) {
    const eng::Vec3 p = car.position();
    const eng::Vec3 f = car.forward();
    const eng::Vec3 right = glm::cross(eng::Up(), f);
    for (eng::GameObject* dip : dips) {
        eng::Vec3 to = dip->GetTransform().position() - p;
        to.y = 0;
        if (eng::Magnitude(to) < 7 && eng::Angle(f, to) < 35) return glm::dot(right, to) > 0 ? -1.0f : 1.0f;
    }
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
    return glm::dot(right, aim) > 0 ? 1.0f : -1.0f;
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
    eng::GameObject* root = eng::Instantiate("@templates/gameplay/Round" + std::to_string(round),
                                             eng::Vec3(0), eng::Quat(1, 0, 0, 0));
    Outcome out;
    if (!root) return out;
    engine.Frame(1.0f / 60.0f);
    GameController& match = *root->GetComponent<GameController>();
    match.StartGame();
    engine.RunFrames(60 * 5);
    PlayerCarMovement* human = match.playerCarObject.Get();
    const float radius = ARENA_RADIUS[round];
    const std::vector<eng::GameObject*> dips = engine.GetScene().FindObjectsWithTag("Dip");
    std::vector<eng::Ref<AICarMovement>> alive;
    for (auto& car : match.gamePlayCarList)
        if (car)
            if (auto* rival = car->GetComponent<AICarMovement>()) alive.emplace_back(rival);
    for (int frame = 0; frame < MATCH_FRAMES && human && !human->isDead; ++frame) {
        std::vector<eng::GameObject*> rivals;
        for (auto& r : alive)
            if (r && !r->isDead) rivals.push_back(&r->Object());
        if (rivals.empty()) break;
        float d = BotSteer(human->GetTransform(), rivals, dips, radius);
        input.SetPointer(d != 0, {d > 0 ? 1100.0f : 180.0f, 360});
        engine.Frame(1.0f / 60.0f);
        for (auto& r : alive) {
            if (!r || !r->isDead) continue;
            const bool byHuman = r->lastCollidedEnemy && r->lastCollidedEnemy->CompareTag("Player");
            ++(byHuman ? out.humanKills : out.otherFalls);
            r.Reset();
        }
        if (human && human->isDead) {
            out.humanFell = true;
            out.humanPushed = human->elapsedEngineStartWaiting < 1.5f;
            out.humanLife = static_cast<float>(frame) / 60.0f;
        }
    }
    out.humanWon = game.IsPlayerWin();
    if (!out.humanFell) out.humanLife = MATCH_FRAMES / 60.0f;
    engine.RemoveSystem(audio);
    return out;
}

void BM_MatchBalance(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    const int round = static_cast<int>(state.range(1));
    const int matches = 40;
    Outcome total;
    int fell = 0, won = 0, pushed = 0;
    float life = 0;
    for (auto _ : state) {
        for (int m = 0; m < matches; ++m) {
            Outcome o = PlayOne(round, level, 1000 + static_cast<uint64_t>(m));
            total.humanKills += o.humanKills;
            total.otherFalls += o.otherFalls;
            fell += o.humanFell;
            pushed += o.humanPushed;
            won += o.humanWon;
            life += o.humanLife;
        }
    }
    state.counters["humanKills/match"] = total.humanKills / static_cast<double>(matches);
    state.counters["otherFalls/match"] = total.otherFalls / static_cast<double>(matches);
    state.counters["humanFell%"] = 100.0 * fell / matches;
    state.counters["fellPushed%"] = 100.0 * pushed / matches;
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

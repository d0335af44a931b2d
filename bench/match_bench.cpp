// One rendered frame (headless, 60 per second) of a full round-2 match: 14 cars from the shipped
// templates driving, steering, drifting and ramming on the shipped arena, with every game
// component, the physics and the null audio running (as headless: no clip is made). Measured over
// the first 4 s after the lobby (the counter `cars` is the average in play). The frame's CPU time
// (median, 99th percentile) counts only the frames in which every car that started is still in
// play; heap allocations are counted at the C library (every malloc-family call, Bullet's and the
// libraries' included) over all 240 frames.
#include <benchmark/benchmark.h>

#include <time.h>  // NOLINT(modernize-deprecated-headers): clock_gettime is POSIX, declared here

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "HeapCount.h"
#include "engine/assets/Template.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/physics/PhysicsSystem.h"
#include "game/match/GameController.h"
#include "game/state/GameManager.h"

namespace {

int64_t ThreadCpuNanoseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

double PercentileMicroseconds(std::vector<int64_t> ns, double p) {
    if (ns.empty()) return 0;
    std::sort(ns.begin(), ns.end());
    const size_t i =
        std::min(ns.size() - 1, static_cast<size_t>(std::lround(p * static_cast<double>(ns.size() - 1))));
    return static_cast<double>(ns[i]) / 1000.0;
}

void BM_MatchFrame14Cars(benchmark::State& state) {
    // As in a headless run: nothing mixes, so no clip is made.
    eng::AudioClip::SetMaking(eng::AudioClip::Making::OnFirstUse);
    eng::AudioSystem audio{eng::AudioBackend::Null};
    eng::Engine engine;
    engine.AddSystem(audio);
    eng::PhysicsSystem& physics = eng::PhysicsSystem::Of(engine);
    eng::AssetLibrary library;
    auto& game = engine.GetScene().CreateObject("GameManager").AddComponent<kurvo::GameManager>();
    game.SetCurrentRoundIndex(2);
    game.SetCurrentLevelNumber(20);
    eng::GameObject* root =
        eng::Instantiate("@templates/gameplay/Round2", eng::Vec3(0), eng::Quat(1, 0, 0, 0));
    if (!root) {
        state.SkipWithError("the round-2 gameplay template did not load");
        return;
    }
    engine.Frame(1.0f / 60.0f);
    root->GetComponent<kurvo::GameController>()->StartGame();
    for (int i = 0; i < 10 * 60 && !kurvo::GameController::gameStarted; ++i) engine.Frame(1.0f / 60.0f);
    engine.RunFrames(30);  // past the rivals' start wait
    auto& cars = root->GetComponent<kurvo::GameController>()->gamePlayCarList;
    const auto inPlay = [&cars] {
        return static_cast<size_t>(
            std::count_if(cars.begin(), cars.end(), [](const auto& c) { return bool(c); }));
    };
    const size_t started = inPlay();
    std::vector<int64_t> cpu;
    cpu.reserve(static_cast<size_t>(state.max_iterations));
    long frames = 0;
    double carFrames = 0, manifoldFrames = 0;
    long allocated = 0;
    {
        heapcount::Window heap;
        for (auto _ : state) {
            const bool everyCar = inPlay() == started;
            const int64_t start = ThreadCpuNanoseconds();
            engine.Frame(1.0f / 60.0f);
            if (everyCar) cpu.push_back(ThreadCpuNanoseconds() - start);
            ++frames;
            carFrames += static_cast<double>(cars.size());
            manifoldFrames += physics.ManifoldCount();
        }
        allocated = heap.Count();
    }
    state.counters["cpu_us_median"] = PercentileMicroseconds(cpu, 0.5);
    state.counters["cpu_us_p99"] = PercentileMicroseconds(cpu, 0.99);
    state.counters["cars_at_go"] = static_cast<double>(started);
    state.counters["frames_every_car"] = static_cast<double>(cpu.size());
    state.counters["allocs/frame"] =
        frames ? static_cast<double>(allocated) / static_cast<double>(frames) : 0;
    state.counters["cars"] = frames ? carFrames / static_cast<double>(frames) : 0;
    // Pairs the narrow phase tracks: with the cars awake, they decide the cost of a step.
    state.counters["manifolds"] = frames ? manifoldFrames / static_cast<double>(frames) : 0;
    state.counters["colliders"] = physics.ColliderCount();
    engine.RemoveSystem(audio);
}
BENCHMARK(BM_MatchFrame14Cars)->Unit(benchmark::kMicrosecond)->Iterations(240);

}  // namespace

BENCHMARK_MAIN();

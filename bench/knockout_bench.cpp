// The cost of one knock-out on the shipped templates: a rival dies at a wall (list, credit,
// skid trails), is fired, and its explosion effects appear on the next frame. Also one frame of
// the 14 darkening routines and of an attractor pulling 14 cars, the per-frame work knock-outs add.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/assets/Template.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/RigidBody.h"
#include "game/cars/AICarController.h"
#include "game/cars/AICarMovement.h"
#include "game/cars/Attractor.h"
#include "game/match/GameController.h"
#include "game/match/GameLayers.h"
#include "game/state/GameManager.h"

namespace {

// A small match without sound output: level 1, a floor and a controller, run for one frame before
// any car is made. The audio system is declared before the engine and so outlives it; the
// destructor still removes it while both exist.
struct Rig {
    eng::AudioSystem audio{eng::AudioBackend::Null};
    eng::Engine engine;
    eng::AssetLibrary library;
    kurvo::GameController* match = nullptr;
    Rig() {
        engine.AddSystem(audio);
        kurvo::GameLayers::Apply();
        eng::PhysicsSystem::Of(engine);
        engine.GetScene()
            .CreateObject("GameManager")
            .AddComponent<kurvo::GameManager>()
            .SetCurrentLevelNumber(1);
        eng::GameObject& floor = engine.GetScene().CreateObject("Floor");
        // The box is 1 high and centred at -0.5, which puts its top at y = 0.
        floor.GetTransform().SetPosition({0, -0.5f, 0});
        floor.AddComponent<eng::BoxCollider>().size = {400, 1, 400};
        match = &engine.GetScene().CreateObject("GamePlay").AddComponent<kurvo::GameController>();
        engine.Frame(1.0f / 60.0f);
    }
    ~Rig() { engine.RemoveSystem(audio); }
    // Places the cars 4 apart along x from -28, so 14 of them reach 4 * 13 - 28 = 24. The pointers
    // are plain ones and hold only as long as the cars do.
    std::vector<kurvo::AICarMovement*> Rivals(int n) {
        std::vector<kurvo::AICarMovement*> out;
        for (int i = 0; i < n; ++i) {
            eng::GameObject* car = eng::Instantiate("@templates/cars/ai/Car03", {4.0f * i - 28, 0.75f, 0},
                                                    eng::Quat(1, 0, 0, 0));
            out.push_back(car->GetComponent<kurvo::AICarMovement>());
        }
        engine.Frame(1.0f / 60.0f);
        return out;
    }
};

// Making the rival and removing it run with the clock stopped. The death, the start of the blast
// routine and the following frame are timed.
void BM_KnockOut(benchmark::State& state) {
    Rig rig;
    for (auto _ : state) {
        state.PauseTiming();
        kurvo::AICarMovement* rival = rig.Rivals(1)[0];
        state.ResumeTiming();
        rival->EnemyDied();
        rival->carController->StartRoutine(rival->carController->BlastCar(0));
        rig.engine.Frame(1.0f / 60.0f);  // the effects appear
        state.PauseTiming();
        // The frame after Destroy is untimed, so clearing up the car is not charged to the
        // knock-out.
        rig.engine.GetScene().Destroy(rival->Object());
        rig.engine.Frame(1.0f / 60.0f);
        state.ResumeTiming();
    }
}
// All iterations share one rig, so the fixed count gives each run the same number of knock-outs in
// it.
BENCHMARK(BM_KnockOut)->Unit(benchmark::kMicrosecond)->Iterations(200);

void BM_FrameOf14BurningCarsInAnAttractor(benchmark::State& state) {
    Rig rig;
    eng::GameObject& a = rig.engine.GetScene().CreateObject("Attractor");
    a.SetLayer(kurvo::GameLayers::PICKUP);
    auto& body = a.AddComponent<eng::RigidBody>();
    body.SetMass(10);
    // Kinematic and without gravity, the body stays where it is while it pulls.
    body.SetIsKinematic(true);
    body.SetUseGravity(false);
    auto& volume = a.AddComponent<eng::SphereCollider>();
    volume.isTrigger = true;
    // Wide enough for the whole row, whose farthest car starts at x = -28.
    volume.radius = 40;
    a.AddComponent<kurvo::Attractor>();
    for (kurvo::AICarMovement* rival : rig.Rivals(14))
        rival->carController->StartRoutine(rival->carController->MakeCarDarker());
    rig.engine.Frame(1.0f / 60.0f);
    for (auto _ : state) rig.engine.Frame(1.0f / 60.0f);
}
// 600 frames of 1/60 s cover 10 s of game time in each run.
BENCHMARK(BM_FrameOf14BurningCarsInAnAttractor)->Unit(benchmark::kMicrosecond)->Iterations(600);

}  // namespace

BENCHMARK_MAIN();

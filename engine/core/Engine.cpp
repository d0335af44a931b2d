#include "engine/core/Engine.h"

#include <algorithm>
#include <cassert>

#include "engine/core/Log.h"

namespace eng {
namespace {
Engine* currentEngine = nullptr;
}

void Engine::Begin() {
    previous = currentEngine;
    currentEngine = this;
    // Calls posted by workers (ad answers) find room without growing the lists.
    posted.reserve(64);
    postedScratch.reserve(64);
    Trace::SetClock([this] { return std::pair<double, int64_t>{clock.time, clock.frameCount}; });
}

Engine::~Engine() {
    scene->Clear();
    for (EngineSystem* s : systems) s->OnSceneCleared(*this);
    scene.reset();
    currentEngine = previous;
    if (currentEngine) {
        Engine* e = currentEngine;
        Trace::SetClock([e] { return std::pair<double, int64_t>{e->clock.time, e->clock.frameCount}; });
    } else {
        Trace::SetClock({});
    }
}

Engine& Engine::Current() {
    assert(currentEngine && "no engine is running");
    return *currentEngine;
}
bool Engine::HasCurrent() {
    return currentEngine != nullptr;
}

void Engine::AddSystem(EngineSystem& system) {
    if (std::find(systems.begin(), systems.end(), &system) == systems.end()) systems.push_back(&system);
}
void Engine::RemoveSystem(EngineSystem& system) {
    std::erase(systems, &system);
}

void Engine::Post(std::function<void()> fn) {
    std::lock_guard<std::mutex> lock(postMutex);
    posted.push_back(std::move(fn));
}

void Engine::DrainPosted() {
    {
        std::lock_guard<std::mutex> lock(postMutex);
        if (posted.empty()) return;
        postedScratch.swap(posted);
    }
    for (auto& fn : postedScratch) fn();
    postedScratch.clear();
}

void Engine::Fail(std::string_view message) {
    if (failure.empty()) failure = message.empty() ? "an unnamed failure" : std::string(message);
    quitRequested = true;
}

void Engine::ClearScene() {
    scene->Clear();
    for (size_t i = 0; i < systems.size(); ++i) systems[i]->OnSceneCleared(*this);
}

void Engine::LoadScene(std::string name) {
    pendingScene = std::move(name);
}

// One frame, in this order:
//  1. input: poll pointer, keys, text, screen size; main-thread calls posted by workers
//  2. start: OnStart of components created since the last start pass
//  3. physics, while the accumulator holds a step (at most 5 per frame):
//       start pass -> OnPhysicsStep (all) -> world step and its trigger and contact events
//  4. OnFrame (all)
//  5. delayed calls that are due; routines that are due
//  6. tweens, animation states and their end events
//  7. OnLateFrame (all)
//  8. render the scene and the interface (no-op headless)
//  9. end of frame: remove destroyed objects; change scene if one was asked for
void Engine::Frame(float realDeltaTime) {
    AdvanceClock(realDeltaTime);

    // 1. input
    if (inputSource) inputSource->Poll(input);
    DrainPosted();
    for (size_t i = 0; i < systems.size(); ++i) systems[i]->OnInput(*this);

    // 2. start
    scene->StartPass();

    // 3. physics
    RunPhysicsSteps();

    // 4. frame
    scene->FramePass();
    // 5. delayed calls, routines
    scene->RunDueInvokes();
    scene->RunDueRoutines();
    // 6. animation
    for (size_t i = 0; i < systems.size(); ++i) systems[i]->OnAnimate(*this);
    // 7. late frame
    scene->LateFramePass();
    // 8. render
    const float alpha = StepInterpolation();
    if (!headless)
        for (size_t i = 0; i < systems.size(); ++i) systems[i]->OnRender(*this, alpha);
    // 9. end of frame
    pauseRequested = false;
    scene->EndOfFrame();
    for (size_t i = 0; i < systems.size(); ++i) systems[i]->OnEndFrame(*this);
    if (!pendingScene.empty()) ChangeToPendingScene();
}

void Engine::AdvanceClock(float realDeltaTime) {
    GameClock& c = clock;
    float real = std::clamp(realDeltaTime, 0.0f, GameClock::MAX_FRAME_TIME);
    c.unscaledDeltaTime = real;
    c.unscaledTime += real;
    c.deltaTime = real * c.timeScale;
    c.frameDeltaTime = c.deltaTime;
    c.time += c.deltaTime;
    ++c.frameCount;
}

void Engine::RunPhysicsSteps() {
    GameClock& c = clock;
    c.physicsAccumulator += c.deltaTime;
    int steps = 0;
    while (c.physicsAccumulator >= c.fixedDeltaTime - 1e-9 && steps < GameClock::MAX_STEPS_PER_FRAME) {
        c.physicsAccumulator -= c.fixedDeltaTime;
        ++steps;
        ++c.stepCount;
        c.fixedTime += c.fixedDeltaTime;
        c.inPhysicsStep = true;
        c.deltaTime = c.fixedDeltaTime;
        scene->StartPass();
        scene->PhysicsStepPass();
        for (size_t i = 0; i < systems.size(); ++i) systems[i]->OnPhysicsStep(*this, c.fixedDeltaTime);
        c.inPhysicsStep = false;
        c.deltaTime = c.frameDeltaTime;
    }
    if (steps == GameClock::MAX_STEPS_PER_FRAME && c.physicsAccumulator > c.fixedDeltaTime)
        c.physicsAccumulator = 0;  // fell behind: drop the backlog instead of spiralling
}

void Engine::ChangeToPendingScene() {
    std::string name = std::move(pendingScene);
    pendingScene.clear();
    ClearScene();
    scene->SetName(name);
    if (!sceneLoader || !sceneLoader(*this, name)) {
        Log::Engine("core", "scene '" + name + "' could not be loaded");
        Fail("scene '" + name + "' could not be loaded");
    }
}

float Engine::StepInterpolation() const {
    return clock.fixedDeltaTime > 0 ? static_cast<float>(clock.physicsAccumulator / clock.fixedDeltaTime)
                                    : 0.0f;
}

int Engine::RunFrames(int frames, float frameTime) {
    int ran = 0;
    for (; ran < frames && !quitRequested; ++ran) Frame(frameTime);
    return ran;
}

}  // namespace eng

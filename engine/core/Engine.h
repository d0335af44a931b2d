// The engine: clock, scene, input, random source, systems and the frame loop.
#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/EngineSystem.h"
#include "engine/core/Input.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"

namespace eng {

class Engine {
public:
    // Made with the engine's own systems; the constructor is the composition root's
    // (engine/root/EngineRoot.cpp), so that this floor names none of the systems above it.
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine of the running program (the most recently created one).
    static Engine& Current();
    static bool HasCurrent();

    GameClock clock;
    Random random;
    InputState input;

    Scene& GetScene() { return *scene; }

    void SetInputSource(InputSource* source) { inputSource = source; }
    InputSource* GetInputSource() const { return inputSource; }
    // Systems are not owned; they must outlive their registration.
    void AddSystem(EngineSystem& system);
    void RemoveSystem(EngineSystem& system);
    // A system of exactly type T comes first; a cast through the class tree, for a system derived
    // from T, costs far more and is tried only when there is none (game code asks every step).
    template <class T>
    T* FindSystem() const {
        for (EngineSystem* s : systems)
            if (typeid(*s) == typeid(T)) return static_cast<T*>(s);
        for (EngineSystem* s : systems)
            if (auto* t = dynamic_cast<T*>(s)) return t;
        return nullptr;
    }
    // The registered system of type T, or a new one owned by the engine (lives as long as it).
    template <class T>
    T& GetOrAddSystem() {
        if (T* t = FindSystem<T>()) return *t;
        auto owned = std::make_unique<T>();
        T& ref = *owned;
        ownedSystems.push_back(std::move(owned));
        AddSystem(ref);
        return ref;
    }

    // One frame of the loop with the given real frame time in seconds.
    void Frame(float realDeltaTime);
    // Headless driver: fixed frame time; stops early when quit is requested.
    int RunFrames(int frames, float frameTime = 1.0f / 60.0f);

    // Where this frame lies between the last two physics steps (0..1), the fraction at which bodies
    // are drawn between their two last stepped poses. Valid from the frame phase on: whatever
    // follows a body on screen (a camera) reads it to stay with the drawn body.
    float StepInterpolation() const;

    // The platform stopped the game for a while on its own (its graphics were lost and made
    // again): asked for the next frame, in which a match opens its pause dialog.
    void RequestPause() { pauseRequested = true; }
    bool PauseRequested() const { return pauseRequested; }

    void Quit() { quitRequested = true; }
    bool QuitRequested() const { return quitRequested; }

    // Something the run cannot go on without failed (content that does not load): the first
    // message is kept and quitting is requested; the runner shows it and exits with status 2.
    void Fail(std::string_view message);
    const std::string& Failure() const { return failure; }

    // Scene change at the end of the current frame: every object is removed, then the loader
    // builds the named scene. The loader is installed by the asset module.
    void LoadScene(std::string name);
    // Removes every object now (their OnDisable and OnDestroy run) and tells the systems.
    void ClearScene();
    std::function<bool(Engine&, const std::string&)> sceneLoader;

    // Safe from any thread; the call runs on the main thread in the input phase.
    void Post(std::function<void()> fn);

    bool headless = true;

private:
    // What every engine does when it is made, before the composition root adds its systems.
    void Begin();
    void DrainPosted();
    // The phases of Frame that take more than a line.
    void AdvanceClock(float realDeltaTime);
    void RunPhysicsSteps();
    void ChangeToPendingScene();

    std::unique_ptr<Scene> scene;
    std::vector<EngineSystem*> systems;
    std::vector<std::unique_ptr<EngineSystem>> ownedSystems;  // destroyed after the scene
    InputSource* inputSource = nullptr;
    bool quitRequested = false;
    bool pauseRequested = false;
    std::string failure;
    std::string pendingScene;
    std::mutex postMutex;
    std::vector<std::function<void()>> posted;
    std::vector<std::function<void()>> postedScratch;
    Engine* previous = nullptr;
};

// Shorthands for game code.
inline GameClock& Time() {
    return Engine::Current().clock;
}

}  // namespace eng

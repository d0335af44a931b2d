// Test helpers: a component that records its hooks, and an engine with scripted input.
#pragma once
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Reflection.h"

namespace test {

// One list for the whole test program, since a static inside an inline function is shared by every
// file that includes it. Recorders of all labels append here, which keeps their hooks in call
// order across instances.
inline std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
}

// Records "<label>.<Hook>" for every hook; a label tells instances apart.
class HookRecorder : public eng::Component {
    ENG_COMPONENT(HookRecorder)
public:
    std::string label = "r";
    int frames = 0;
    int steps = 0;
    void OnCreate() override { Calls().push_back(label + ".Create"); }
    void OnEnable() override { Calls().push_back(label + ".Enable"); }
    void OnStart() override { Calls().push_back(label + ".Start"); }
    void OnPhysicsStep() override {
        ++steps;
        Calls().push_back(label + ".Step");
    }
    void OnFrame() override {
        ++frames;
        Calls().push_back(label + ".Frame");
    }
    void OnLateFrame() override { Calls().push_back(label + ".Late"); }
    void OnDisable() override { Calls().push_back(label + ".Disable"); }
    void OnDestroy() override { Calls().push_back(label + ".Destroy"); }
};

struct EngineFixture {
    eng::Engine engine;
    eng::ScriptedInput input;
    EngineFixture() {
        engine.SetInputSource(&input);
        // Cleared at the start and not at the end, so a test can still read hooks recorded while
        // an earlier fixture was torn down; building a second fixture wipes the first one's
        // records.
        Calls().clear();
    }
    eng::Scene& scene() { return engine.GetScene(); }
    // At the default step, Frames(60) plays about one second.
    void Frames(int n, float dt = 1.0f / 60.0f) { engine.RunFrames(n, dt); }
};

}  // namespace test

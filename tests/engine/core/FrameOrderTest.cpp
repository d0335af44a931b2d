#include <gtest/gtest.h>

#include "engine/render/Animator.h"
#include "engine/tween/Tween.h"
#include "tests/engine/physics/PhysicsFixture.h"

using test::Calls;
using Strings = std::vector<std::string>;

namespace {

// Records its start and its removal only, so that the log shows when those phases run.
class Marker : public eng::Component {
    ENG_COMPONENT(Marker)
public:
    std::string label = "m";
    void OnStart() override { Calls().push_back(label + ".Start"); }
    void OnDestroy() override { Calls().push_back(label + ".Destroy"); }
};

// Receives the end event of an animation state.
class AnimationEndLog : public eng::Component {
    ENG_COMPONENT(AnimationEndLog)
public:
    void Ended() { Calls().push_back("AnimationEnd"); }
};

// Logs every phase it takes part in, and each frame leaves work for the later phases: a delayed
// call, a tween and an animation state that end within the frame, and an object destroyed at once.
class PhaseProbe : public eng::Component {
    ENG_COMPONENT(PhaseProbe)
public:
    eng::Transform* lift = nullptr;
    eng::Animator* animator = nullptr;
    int steps = 0;
    int frames = 0;
    void OnStart() override { Calls().push_back("Start"); }
    void OnPhysicsStep() override {
        Calls().push_back("Step");
        // Made inside the first step: it must start before the second step.
        if (++steps == 1) Spawn("mid");
    }
    void OnContactEnter(const eng::Contact& c) override {
        Calls().push_back("Contact(" + c.gameObject->Name() + ")");
    }
    void OnTriggerEnter(eng::Collider& other) override {
        Calls().push_back("Enter(" + other.Object().Name() + ")");
    }
    void OnTriggerStay(eng::Collider& other) override {
        Calls().push_back("Stay(" + other.Object().Name() + ")");
    }
    void OnFrame() override {
        Calls().push_back("Frame");
        Invoke("Called", 0);
        eng::Tweens(eng::Engine::Current()).MoveY(*lift, 1, 0.001f, [] { Calls().push_back("TweenDone"); });
        animator->Play("Blink", 0);
        GetScene().Destroy(Spawn("doomed"));
        if (++frames <= 2) Spawn("fresh" + std::to_string(frames));  // starts in the next frame's start pass
    }
    void OnLateFrame() override { Calls().push_back("Late"); }
    void Called() { Calls().push_back("Invoke"); }

private:
    eng::GameObject& Spawn(const std::string& name) {
        eng::GameObject& o = GetScene().CreateObject(name);
        o.AddComponent<Marker>().label = name;
        return o;
    }
};

class RecordingInput : public eng::InputSource {
public:
    void Poll(eng::InputState&) override { Calls().push_back("Input"); }
};

}  // namespace

ENG_REGISTER_COMPONENT(Marker, [](auto&) {});
ENG_REGISTER_COMPONENT(AnimationEndLog,
                       [](eng::TypeBuilder<AnimationEndLog>& t) { t.Op("Ended", &AnimationEndLog::Ended); });
ENG_REGISTER_COMPONENT(PhaseProbe,
                       [](eng::TypeBuilder<PhaseProbe>& t) { t.Op("Called", &PhaseProbe::Called); });

// Every phase of two frames of two steps each and of one frame without a step, in the loop's
// order. Any two phases swapped in the frame loop change these lists.
TEST(FrameOrder, EveryPhaseOfTwoFramesRunsInTheLoopsOrder) {
    test::PhysicsFixture f;
    RecordingInput input;
    f.engine.SetInputSource(&input);
    f.Floor();
    f.Box("Zone", {0, 0.5f, 0}, {4, 4, 4}, 0, true);
    eng::GameObject& car = f.Box("Car", {0, 0.5f, 0}, {1, 1, 1}, 1);  // resting on the floor
    auto& probe = car.AddComponent<PhaseProbe>();
    eng::GameObject& lift = f.Object("Lift", {0, 0, 0});
    probe.lift = &lift.GetTransform();
    lift.AddComponent<AnimationEndLog>();
    probe.animator = &lift.AddComponent<eng::Animator>();
    eng::AnimationClip blink;
    blink.name = "Blink";
    blink.duration = 0.001f;
    blink.endEvent = "Ended";
    probe.animator->states.push_back(blink);
    probe.StartRoutine([]() -> eng::Routine {
        for (int i = 0; i < 100; ++i) {
            co_await eng::NextFrame{};
            Calls().push_back("Routine");
        }
    }());
    Calls().clear();

    const float frameTime = 2 * eng::GameClock::STEP_LENGTH;
    f.engine.Frame(frameTime);
    EXPECT_EQ(Calls(), (Strings{"Input", "Start",                                       // 1, 2
                                "Step", "Enter(Zone)", "Stay(Zone)", "Contact(Floor)",  // 3: first step
                                "mid.Start", "Step", "Stay(Zone)",                      // 3: second step
                                "Frame", "Invoke", "Routine", "TweenDone", "AnimationEnd", "Late",  // 4 to 7
                                "doomed.Destroy"}));                                                // 9
    Calls().clear();
    f.engine.Frame(frameTime);
    EXPECT_EQ(Calls(), (Strings{"Input", "fresh1.Start", "Step", "Stay(Zone)", "Step", "Stay(Zone)", "Frame",
                                "Invoke", "Routine", "TweenDone", "AnimationEnd", "Late", "doomed.Destroy"}));
    // A frame too short for a step: what was made during the last one starts in the start pass.
    Calls().clear();
    f.engine.Frame(eng::GameClock::STEP_LENGTH / 4);
    EXPECT_EQ(Calls(), (Strings{"Input", "fresh2.Start", "Frame", "Invoke", "Routine", "TweenDone",
                                "AnimationEnd", "Late", "doomed.Destroy"}));
}

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Reflection.h"
#include "tests/support/Recorder.h"

using test::Calls;
using test::HookRecorder;

namespace {

// Keeps the logged calls that end in the suffix, in their logged order, so ".Start" gathers the
// starts of all labels.
std::vector<std::string> Only(const std::string& suffix) {
    std::vector<std::string> out;
    for (auto& c : Calls())
        if (c.size() >= suffix.size() && c.compare(c.size() - suffix.size(), suffix.size(), suffix) == 0)
            out.push_back(c);
    return out;
}

// Spawns a child object with a recorder during its first frame.
class Spawner : public eng::Component {
    ENG_COMPONENT(Spawner)
public:
    // Without this flag a new child would be spawned on every frame.
    bool done = false;
    void OnFrame() override {
        if (done) return;
        done = true;
        auto& child = GetScene().CreateObject("spawned");
        child.AddComponent<HookRecorder>().label = "late";
        Calls().push_back("spawned");
    }
};

// Order values belong to a type, not to an instance, so the order test needs two distinct types
// with the same recording hooks.
class OrderedA : public HookRecorder {
    ENG_COMPONENT(OrderedA)
};
class OrderedB : public HookRecorder {
    ENG_COMPONENT(OrderedB)
};

// Each takes part in one pass and leaves the hooks of the other two empty.
class StepOnly : public eng::Component {
    ENG_COMPONENT(StepOnly)
public:
    void OnPhysicsStep() override { Calls().push_back("Step"); }
};
class FrameOnly : public eng::Component {
    ENG_COMPONENT(FrameOnly)
public:
    void OnFrame() override { Calls().push_back("Frame"); }
};
class LateOnly : public eng::Component {
    ENG_COMPONENT(LateOnly)
public:
    void OnLateFrame() override { Calls().push_back("Late"); }
};

// Takes another object with it when it goes.
class TakesAlong : public eng::Component {
    ENG_COMPONENT(TakesAlong)
public:
    eng::Ref<eng::GameObject> other;
    void OnDestroy() override {
        if (eng::GameObject* o = other.Get()) GetScene().Destroy(*o);
    }
};

}  // namespace

ENG_REGISTER_COMPONENT(StepOnly, [](auto&) {});
ENG_REGISTER_COMPONENT(FrameOnly, [](auto&) {});
ENG_REGISTER_COMPONENT(LateOnly, [](auto&) {});
ENG_REGISTER_COMPONENT(TakesAlong, [](auto&) {});
ENG_REGISTER_COMPONENT(Spawner, [](auto&) {});
ENG_REGISTER_COMPONENT(OrderedA, [](auto&) {});
ENG_REGISTER_COMPONENT(OrderedB, [](auto&) {});

TEST(Lifecycle, CreateAndEnableRunInsideConstructionStartBeforeFirstFrameAndStep) {
    test::EngineFixture f;
    auto& scene = f.scene();
    // Between BeginConstruction and EndConstruction the hooks are held back. That leaves time to
    // set the labels, so the log shows "a.Create" and not the default label.
    scene.BeginConstruction();
    auto& root = scene.CreateObject("root");
    root.AddComponent<HookRecorder>().label = "a";
    auto& child = scene.CreateObject("child", &root.GetTransform());
    child.AddComponent<HookRecorder>().label = "b";
    EXPECT_TRUE(Calls().empty()) << "no hook runs while the tree is built";
    // Only the root is passed in; the child is reached through its parent. Each object gets Create
    // and Enable before the next one's turn, parent first.
    scene.EndConstruction({&root});
    EXPECT_EQ(Calls(), (std::vector<std::string>{"a.Create", "a.Enable", "b.Create", "b.Enable"}));
    Calls().clear();
    // A frame of 0.02 s is exactly one physics step long, so this frame contains a step as well.
    f.Frames(1, 0.02f);
    ASSERT_GE(Calls().size(), 4u);
    EXPECT_EQ(Calls()[0], "a.Start");
    EXPECT_EQ(Calls()[1], "b.Start");
    EXPECT_EQ(Calls()[2], "a.Step") << "start runs before the first physics step";
    EXPECT_EQ(Only(".Start").size(), 2u);
    f.Frames(3, 0.02f);
    EXPECT_EQ(Only(".Start").size(), 2u) << "start runs once";
}

TEST(Lifecycle, ObjectCreatedDuringAFrameStartsBeforeItsFirstFrame) {
    test::EngineFixture f;
    f.scene().CreateObject("spawner").AddComponent<Spawner>();
    f.Frames(1);
    // Created inside OnFrame: its hooks ran at once, it has had no frame yet.
    auto it = std::find(Calls().begin(), Calls().end(), "spawned");
    // Guards the two reads before it: they look backwards from the "spawned" entry, which is
    // logged right after the child's creation hooks.
    ASSERT_NE(it, Calls().end());
    // The label is set after AddComponent returns, so its creation hooks still carry the default.
    EXPECT_EQ(*(it - 2), "r.Create");
    EXPECT_EQ(*(it - 1), "r.Enable");
    EXPECT_TRUE(Only("late.Frame").empty());
    // Clearing here means the search below can only find entries from the child's first full
    // frame.
    Calls().clear();
    f.Frames(1);
    auto start = std::find(Calls().begin(), Calls().end(), "late.Start");
    auto frame = std::find(Calls().begin(), Calls().end(), "late.Frame");
    ASSERT_NE(start, Calls().end());
    EXPECT_LT(start, frame);
}

TEST(Lifecycle, DestroyedObjectIsUsableUntilTheEndOfTheFrameThenItsHandlesAreEmpty) {
    test::EngineFixture f;
    auto& obj = f.scene().CreateObject("doomed");
    auto& rec = obj.AddComponent<HookRecorder>();
    eng::Ref<eng::GameObject> ref(obj);
    eng::Ref<HookRecorder> recRef(rec);
    std::vector<eng::Ref<eng::GameObject>> list{ref, ref};
    f.Frames(1);
    // Destroy only marks the object; the removal itself comes at the end of the next frame that
    // runs.
    f.scene().Destroy(obj);
    EXPECT_TRUE(obj.IsDestroyed());
    EXPECT_EQ(ref.Get(), &obj) << "still there during the frame";
    EXPECT_EQ(obj.GetComponent<HookRecorder>(), &rec);
    // After this frame the object is gone, so the checks below go through the Refs and no longer
    // touch obj or rec.
    f.Frames(1);
    EXPECT_TRUE(ref == nullptr);
    EXPECT_TRUE(recRef == nullptr);
    EXPECT_TRUE(list[1] == nullptr) << "a stale entry in a list compares equal to an empty reference";
    EXPECT_EQ(Only(".Destroy").size(), 1u);
}

TEST(Lifecycle, AnObjectDestroyedByAnotherOnesRemovalGoesInTheSameFrameWithItsHooks) {
    test::EngineFixture f;
    auto& first = f.scene().CreateObject("first");
    auto& along = f.scene().CreateObject("along");
    along.AddComponent<HookRecorder>().label = "along";
    first.AddComponent<TakesAlong>().other = along;
    eng::Ref<eng::GameObject> ref(along);
    f.Frames(1);
    Calls().clear();
    f.scene().Destroy(first);
    f.Frames(1);
    EXPECT_TRUE(ref == nullptr);
    EXPECT_EQ(Only(".Disable"), std::vector<std::string>{"along.Disable"});
    EXPECT_EQ(Only(".Destroy"), std::vector<std::string>{"along.Destroy"});
}

TEST(Lifecycle, SetActiveFalseDisablesTheSubtreeAndStopsRoutines) {
    test::EngineFixture f;
    auto& root = f.scene().CreateObject("root");
    root.AddComponent<HookRecorder>().label = "p";
    auto& child = f.scene().CreateObject("child", &root.GetTransform());
    auto& c = child.AddComponent<HookRecorder>();
    c.label = "c";
    int resumed = 0;
    // The counter is a parameter, not a capture: a coroutine's frame keeps its parameters, while
    // captures stay in the lambda object, which would then have to outlive the routine.
    auto loop = [](int& counter) -> eng::Routine {
        for (int i = 0; i < 1000; ++i) {
            co_await eng::NextFrame{};
            ++counter;
        }
    };
    c.StartRoutine(loop(resumed));
    f.Frames(2);
    // StartRoutine already ran the body to its first co_await, so each frame since then added one.
    EXPECT_EQ(resumed, 2);
    Calls().clear();
    root.SetActive(false);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"p.Disable", "c.Disable"}));
    EXPECT_FALSE(child.activeInHierarchy());
    f.Frames(2);
    EXPECT_EQ(resumed, 2) << "routines of a disabled owner stop";
    EXPECT_TRUE(Only(".Frame").empty());
    root.SetActive(true);
    EXPECT_EQ(Only(".Enable").size(), 2u);
}

// A pass leaves out a component once its type shows the pass's hook empty, and only that pass:
// frame after frame each component keeps its own hook, also after being switched off and on.
TEST(Lifecycle, EachPassKeepsTheComponentsWhoseHookDoesSomething) {
    test::EngineFixture f;
    auto& o = f.scene().CreateObject("o");
    // Added in the reverse of the pass order, so the expected list can only come from the order of
    // the passes, not from the order of creation.
    o.AddComponent<LateOnly>();
    o.AddComponent<FrameOnly>();
    o.AddComponent<StepOnly>();
    const std::vector<std::string> everyPass{"Step", "Frame", "Late"};
    for (int frame = 0; frame < 4; ++frame) {
        // Frame 2 runs switched off and must log nothing; frame 3 shows that all three hooks come
        // back.
        o.SetActive(frame != 2);
        Calls().clear();
        f.Frames(1, 0.02f);
        EXPECT_EQ(Calls(), frame == 2 ? std::vector<std::string>{} : everyPass) << "frame " << frame;
    }
}

// Order values live in the process-wide type registry: the fixture puts them back even when an
// assertion ends the test early, so that no later test runs with them.
class ExecutionOrder : public ::testing::Test {
protected:
    void SetOrder(const char* type, int order) {
        // The old value has to be read before it is overwritten on the next line.
        saved.emplace_back(type, eng::TypeRegistry::Get().OrderOf(type));
        eng::TypeRegistry::Get().SetOrder(type, order);
    }
    void TearDown() override {
        // Undone newest first, so a type set twice ends on its first value: going 0, 10, -10 saves
        // 0 and 10, then restores 10 and finally 0.
        for (auto it = saved.rbegin(); it != saved.rend(); ++it)
            eng::TypeRegistry::Get().SetOrder(it->first, it->second);
    }

private:
    std::vector<std::pair<std::string, int>> saved;
};

TEST_F(ExecutionOrder, OrderValuesHoldInEveryPhase) {
    SetOrder("OrderedA", 10);
    // Lower values run first, so B comes before A.
    SetOrder("OrderedB", -10);
    test::EngineFixture f;
    auto& scene = f.scene();
    // Needed for the ".Create" and ".Enable" phases: outside a construction A's hooks would run
    // before B even exists, and before the labels are set.
    scene.BeginConstruction();
    auto& o = scene.CreateObject("o");
    o.AddComponent<OrderedA>().label = "A";  // created first, runs last
    o.AddComponent<OrderedB>().label = "B";
    scene.EndConstruction({&o});
    f.Frames(1, 0.02f);
    for (std::string phase : {".Create", ".Enable", ".Start", ".Step", ".Frame", ".Late"}) {
        auto calls = Only(phase);
        ASSERT_EQ(calls.size(), 2u) << phase;
        EXPECT_EQ(calls[0], "B" + phase);
        EXPECT_EQ(calls[1], "A" + phase);
    }
}

TEST(Clock, TimeScaleZeroKeepsFramesGoingWithoutSteps) {
    test::EngineFixture f;
    auto& rec = f.scene().CreateObject("o").AddComponent<HookRecorder>();
    f.Frames(3, 0.02f);
    EXPECT_EQ(rec.steps, 3);
    f.engine.clock.timeScale = 0;
    double before = f.engine.clock.time;
    f.Frames(10, 0.02f);
    EXPECT_EQ(rec.steps, 3);
    // 3 frames before the freeze plus 10 during it; only the steps stood still at 3.
    EXPECT_EQ(rec.frames, 13);
    EXPECT_EQ(f.engine.clock.deltaTime, 0.0f);
    EXPECT_EQ(f.engine.clock.time, before);
    EXPECT_GT(f.engine.clock.unscaledTime, before);
}

TEST(Clock, StepsFollowTheAccumulatorWithAtMostFivePerFrame) {
    struct Case {
        float frameTime;
        int frames;
        int expectedSteps;
    };
    // A step is 0.02 s. 60 frames of 1/60 s make one second, so 50 steps; 0.1 s gives 5. A single
    // frame of 0.5 s would need 25 steps but is held to 5.
    for (Case c : {Case{1.0f / 60, 60, 50}, Case{1.0f / 30, 30, 50}, Case{0.1f, 1, 5}, Case{0.5f, 1, 5}}) {
        test::EngineFixture f;
        auto& rec = f.scene().CreateObject("o").AddComponent<HookRecorder>();
        f.Frames(c.frames, c.frameTime);
        // Off by one is accepted because rounding can leave the last step just short in the
        // accumulator.
        EXPECT_NEAR(rec.steps, c.expectedSteps, 1) << c.frameTime;
        EXPECT_LE(rec.steps, 5 * c.frames);
    }
}

// A frame that brings more game time than five steps take keeps none of the rest for later:
// frames after it step at the usual pace instead of catching up in bursts.
TEST(Clock, AFrameThatFallsBehindDropsWhatItCouldNotStep) {
    test::EngineFixture f;
    auto& rec = f.scene().CreateObject("o").AddComponent<HookRecorder>();
    f.engine.clock.timeScale = 3;
    f.Frames(1, 0.1f);  // 0.3 s of game time, 0.1 s of it stepped
    EXPECT_EQ(rec.steps, 5);
    f.engine.clock.timeScale = 1;
    f.Frames(1, 0.01f);
    EXPECT_EQ(rec.steps, 5) << "the frame caught up on an old backlog";
    f.Frames(1, 0.01f);
    EXPECT_EQ(rec.steps, 6);
}

// Components left waiting by a start pass (hidden ones) and those made since start together in
// run order: by order value, then by when each was made, whatever went in between.
TEST_F(ExecutionOrder, WaitingComponentsStartInRunOrderWithThoseMadeSince) {
    SetOrder("OrderedA", 10);
    SetOrder("OrderedB", -10);
    test::EngineFixture f;
    auto& scene = f.scene();
    auto hidden = [&](const std::string& name) -> eng::GameObject& {
        auto& o = scene.CreateObject(name);
        o.AddComponent<OrderedA>().label = name + "A";
        o.AddComponent<OrderedB>().label = name + "B";
        o.SetActive(false);
        return o;
    };
    eng::GameObject& first = hidden("first");
    eng::GameObject& second = hidden("second");
    scene.CreateObject("shown").AddComponent<OrderedA>().label = "shownA";
    f.Frames(1, 0.02f);  // starts the shown one; the hidden ones wait
    scene.Destroy(first);
    eng::GameObject& later = hidden("later");  // waits behind the first two, not yet in order
    f.Frames(1, 0.02f);
    Calls().clear();
    auto& made = scene.CreateObject("made");
    made.AddComponent<OrderedA>().label = "madeA";
    made.AddComponent<OrderedB>().label = "madeB";
    second.SetActive(true);
    later.SetActive(true);
    f.Frames(1, 0.02f);
    EXPECT_EQ(Only(".Start"), (std::vector<std::string>{"secondB.Start", "laterB.Start", "madeB.Start",
                                                        "secondA.Start", "laterA.Start", "madeA.Start"}));
}

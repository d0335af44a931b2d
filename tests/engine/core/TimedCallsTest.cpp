/*
 * Drives the engine frame by frame through a fixture and checks work that runs on game time: calls
 * invoked by name, coroutine routines and tweens. A test schedules the work on a component or
 * transform, advances a set number of frames, 1/60 s each unless it passes a length, and reads
 * what was recorded. Setting the clock's timeScale to 0 must hold back delayed calls, WaitSeconds
 * and a shake, while NextFrame goes on resuming.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Reflection.h"
#include "engine/tween/Tween.h"
#include "tests/support/Recorder.h"

namespace {

// Records what its operations do, so that a test can read back the frame, order or number of
// calls. A and B write through calls without a check, so a test must set it before either runs.
class Timed : public eng::Component {
    ENG_COMPONENT(Timed)
public:
    std::vector<int64_t> firedOnFrame;
    int repeats = 0;
    int cancelAfter = 3;
    // Names of the calls in the order they ran, shared by every component of a test.
    std::vector<std::string>* calls = nullptr;
    void Fire() { firedOnFrame.push_back(eng::Time().frameCount); }
    void A() { calls->push_back(Object().Name() + ".A"); }
    void B() { calls->push_back(Object().Name() + ".B"); }
    void Beat() { firedOnFrame.push_back(eng::Time().frameCount); }
    void Repeat() {
        if (++repeats == cancelAfter) CancelInvoke("Repeat");
    }
};

}  // namespace

// These texts are what the tests pass to Invoke and InvokeRepeating, and what Repeat passes to
// CancelInvoke, so a name changed here must change there too.
ENG_REGISTER_COMPONENT(Timed, [](eng::TypeBuilder<Timed>& t) {
    t.Op("Fire", &Timed::Fire)
        .Op("Repeat", &Timed::Repeat)
        .Op("A", &Timed::A)
        .Op("B", &Timed::B)
        .Op("Beat", &Timed::Beat);
});

TEST(DelayedCalls, FireOnTheFirstFrameWhoseTimeReachesTheDelay) {
    // At 1/60 s per frame, time after frame n is n/60: 0.3 s is reached on frame 18, 3.3 s on 198.
    struct Case {
        float delay;
        int64_t frame;
    };
    for (Case c : {Case{0.3f, 18}, Case{3.3f, 198}}) {
        test::EngineFixture f;
        auto& t = f.scene().CreateObject("o").AddComponent<Timed>();
        t.Invoke("Fire", c.delay);
        f.Frames(400);
        ASSERT_EQ(t.firedOnFrame.size(), 1u) << c.delay;
        // Summed frame times can land just short of the delay, so a frame either way passes here.
        // The next check rules out the early side: frame 17 is at 0.283 s, short of 0.3 s, which
        // leaves 18 or 19.
        EXPECT_NEAR(static_cast<double>(t.firedOnFrame[0]), static_cast<double>(c.frame), 1.0) << c.delay;
        EXPECT_GE(t.firedOnFrame[0] / 60.0, c.delay - 1e-6);
    }
}

// Calls that fall due in the same frame run by when they are due, and calls due at the same
// moment in the order they were scheduled, whatever object or operation they name.
TEST(DelayedCalls, CallsDueTogetherRunInTheOrderTheyWereScheduled) {
    test::EngineFixture f;
    std::vector<std::string> calls;
    auto& p = f.scene().CreateObject("p").AddComponent<Timed>();
    auto& q = f.scene().CreateObject("q").AddComponent<Timed>();
    p.calls = q.calls = &calls;
    // With 0.1 s frames, 0.41, 0.45 and 0.48 s all lie between the fourth frame and the fifth.
    // Eight frames end at 0.8 s, before the repeating call is due again at 1.41 s, so it adds one
    // entry.
    q.Invoke("B", 0.45f);
    p.Invoke("A", 0.45f);
    q.Invoke("A", 0.45f);
    p.Invoke("B", 0.48f);
    p.InvokeRepeating("A", 0.41f, 1.0f);  // scheduled last, due first
    f.Frames(8, 0.1f);                    // all five fall due in the fifth frame
    EXPECT_EQ(calls, (std::vector<std::string>{"p.A", "q.B", "p.A", "q.A", "p.B"}));
}

// A repeating call keeps the beat it was given, however the frames fall against it: a late
// frame does not push the later calls back.
TEST(DelayedCalls, ARepeatingCallKeepsItsBeat) {
    test::EngineFixture f;
    auto& t = f.scene().CreateObject("o").AddComponent<Timed>();
    t.InvokeRepeating("Beat", 0.1f, 0.1f);
    const float frame = 0.065f;  // most calls come part of a frame late
    // 10 / 0.065 is cut to 153 frames. If each call were timed from the late frame that ran the
    // one before, calls would come every second frame, about 76 in all.
    f.Frames(static_cast<int>(10.0f / frame), frame);
    // Due at 0.1, 0.2, ... up to the last frame's time (9.945 s): 99 calls.
    EXPECT_EQ(t.firedOnFrame.size(), 99u);
}

TEST(DelayedCalls, RepeatingCallCancelsItselfFromInsideItsOwnCall) {
    test::EngineFixture f;
    auto& t = f.scene().CreateObject("o").AddComponent<Timed>();
    const float S = 2.0f;
    // Due at 0.5, 3.5 and 6.5 s, and the third call cancels the rest. The 20 s run has room for
    // four more, so a cancel without effect would give 7.
    t.InvokeRepeating("Repeat", 0.5f, S + 1);
    f.Frames(60 * 20);
    EXPECT_EQ(t.repeats, 3);
    EXPECT_FALSE(t.IsInvoking("Repeat"));
}

TEST(DelayedCalls, DroppedWithTheirObjectButRunOnADisabledOne) {
    test::EngineFixture f;
    auto& gone = f.scene().CreateObject("gone").AddComponent<Timed>();
    auto& off = f.scene().CreateObject("off").AddComponent<Timed>();
    gone.Invoke("Fire", 0.5f);
    off.Invoke("Fire", 0.5f);
    f.scene().Destroy(gone.Object());
    off.Object().SetActive(false);
    f.Frames(60);
    EXPECT_EQ(off.firedOnFrame.size(), 1u);
    // Zero covers both objects: the destroyed one's call was dropped and the disabled one's has
    // run.
    EXPECT_EQ(f.scene().PendingInvokeCount(), 0u);
}

TEST(DelayedCalls, FrozenAtTimeScaleZero) {
    test::EngineFixture f;
    auto& t = f.scene().CreateObject("o").AddComponent<Timed>();
    t.Invoke("Fire", 0.1f);
    f.engine.clock.timeScale = 0;
    f.Frames(120);
    EXPECT_TRUE(t.firedOnFrame.empty());
    f.engine.clock.timeScale = 1;
    f.Frames(10);
    EXPECT_EQ(t.firedOnFrame.size(), 1u);
}

TEST(Routines, FirstStepRunsInsideStartWaitSecondsFreezesNextFrameResumesEveryFrame) {
    test::EngineFixture f;
    auto& owner = f.scene().CreateObject("o").AddComponent<test::HookRecorder>();
    std::vector<std::string> log;
    // The log is a parameter, not a capture: a coroutine keeps its parameters in its own frame but
    // reaches captures through the lambda object, which would then have to outlive it.
    auto body = [](std::vector<std::string>& out) -> eng::Routine {
        out.push_back("first");
        co_await eng::WaitSeconds{1.0f};
        out.push_back("waited");
        for (int i = 0; i < 3; ++i) {
            co_await eng::NextFrame{};
            out.push_back("frame");
        }
    };
    owner.StartRoutine(body(log));
    EXPECT_EQ(log, std::vector<std::string>{"first"});
    f.engine.clock.timeScale = 0;
    f.Frames(120);
    EXPECT_EQ(log.size(), 1u) << "WaitSeconds stands still at time scale 0";
    f.engine.clock.timeScale = 1;
    // The wait of 1 s is 60 running frames, and the 120 frozen ones count for nothing: 59 are not
    // enough, one more is.
    f.Frames(59);
    EXPECT_EQ(log.size(), 1u);
    f.Frames(1);
    EXPECT_EQ(log.back(), "waited");
    f.engine.clock.timeScale = 0;  // NextFrame resumes at time scale 0 too
    for (int i = 0; i < 3; ++i) {
        f.Frames(1);
        // The sum is 3 + i: "first" and "waited" are already there, and each frame adds one entry.
        EXPECT_EQ(log.size(), 3u + static_cast<size_t>(i) - 1u + 1u);
    }
    EXPECT_EQ(f.scene().RoutineCount(), 0u);
}

TEST(Routines, StoppedByHandleAndByDestroyingTheOwner) {
    test::EngineFixture f;
    auto& a = f.scene().CreateObject("a").AddComponent<test::HookRecorder>();
    auto& b = f.scene().CreateObject("b").AddComponent<test::HookRecorder>();
    int ca = 0, cb = 0;
    auto loop = [](int& n) -> eng::Routine {
        // Far more turns than the five frames run here, so a routine that stops was stopped from
        // outside. The first wait comes before the first count, so n equals the frames resumed.
        for (int i = 0; i < 1000; ++i) {
            co_await eng::NextFrame{};
            ++n;
        }
    };
    auto h = a.StartRoutine(loop(ca));
    b.StartRoutine(loop(cb));
    f.Frames(2);
    a.StopRoutine(h);
    f.scene().Destroy(b.Object());
    f.Frames(3);
    EXPECT_EQ(ca, 2);
    EXPECT_EQ(cb, 3) << "b's routine runs in the frame of Destroy, then stops";
    EXPECT_EQ(f.scene().RoutineCount(), 0u);
}

TEST(Tweens, MoveYReachesItsTargetExactlyAndCallsBackOnce) {
    test::EngineFixture f;
    auto& o = f.scene().CreateObject("o");
    o.GetTransform().SetPosition({1, 5, 2});
    int done = 0;
    eng::Tweens(f.engine).MoveY(o.GetTransform(), -6.0f, 1.0f, [&] { ++done; });
    f.Frames(30);
    float mid = o.GetTransform().position().y;
    EXPECT_LT(mid, 5.0f);
    EXPECT_LT(mid, 5.0f - 11.0f * 0.5f) << "ease-out: past halfway at half time";
    f.Frames(30);
    EXPECT_EQ(o.GetTransform().position().y, -6.0f);
    EXPECT_EQ(o.GetTransform().position().x, 1.0f);
    // Runs on past the end, so that a second callback would be counted.
    f.Frames(30);
    EXPECT_EQ(done, 1);
}

TEST(Tweens, ShakeEndsExactlyWhereItBeganAndFreezesAtTimeScaleZero) {
    test::EngineFixture f;
    auto& o = f.scene().CreateObject("o");
    const eng::Vec3 start(0.25f, 12.0f, -10.0f);
    o.GetTransform().SetLocalPosition(start);
    eng::Tweens(f.engine).ShakePosition(o.GetTransform(), {.duration = 0.5f, .vibrato = 20});
    f.Frames(10);
    eng::Vec3 during = o.GetTransform().localPosition();
    EXPECT_NE(during, start);
    f.engine.clock.timeScale = 0;
    f.Frames(30);
    EXPECT_EQ(o.GetTransform().localPosition(), during);
    f.engine.clock.timeScale = 1;
    // The shake lasts 30 frames and 10 have run, so 40 more carry it past its end.
    f.Frames(40);
    EXPECT_EQ(o.GetTransform().localPosition(), start);
    EXPECT_EQ(eng::Tweens(f.engine).ActiveCount(), 0u);
}

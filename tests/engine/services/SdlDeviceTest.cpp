/*
 * Checks the SDL application and vibration services mainly through the trace events they emit,
 * since headless requests have no other visible effect. TraceLog gathers the events and filters
 * them by kind, and QuitsOnFrame asks the application to quit from inside a running frame.
 */
#include "engine/services/SdlDevice.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <vector>

#include "engine/core/Log.h"
#include "tests/support/Recorder.h"

namespace {

struct TraceLog {
    // Declared before the id, so the vector exists by the time the sink is registered.
    std::vector<nlohmann::json> events;
    int id;
    // The sink captures this, so a TraceLog must not be copied or moved; its destructor removes
    // the sink.
    TraceLog() : id(eng::Trace::AddSink([this](const nlohmann::json& e) { events.push_back(e); })) {}
    ~TraceLog() { eng::Trace::RemoveSink(id); }
    std::vector<nlohmann::json> Of(const std::string& kind) const {
        std::vector<nlohmann::json> out;
        for (const auto& e : events)
            if (e["kind"] == kind) out.push_back(e);
        return out;
    }
};

class QuitsOnFrame : public eng::Component {
    ENG_COMPONENT(QuitsOnFrame)
public:
    eng::Application* app = nullptr;
    int frames = 0;
    int lateFrames = 0;
    void OnFrame() override {
        // Quits in the fifth frame, so the pointer to the application must be set before frames
        // run.
        if (++frames == 5) app->Quit();
    }
    void OnLateFrame() override { ++lateFrames; }
};

TEST(SdlApplication, QuitEndsTheLoopAfterTheCurrentFrame) {
    test::EngineFixture fx;
    eng::SdlApplication app(fx.engine, true);
    auto& quitter = fx.scene().CreateObject("q").AddComponent<QuitsOnFrame>();
    quitter.app = &app;
    // RunFrames returns the number of frames run: 5 of the 100 asked for.
    EXPECT_EQ(fx.engine.RunFrames(100), 5);
    EXPECT_EQ(quitter.lateFrames, 5) << "the frame that asked to quit runs to its end";
}

TEST(SdlApplication, HeadlessRequestsAreTracedAndTouchNothing) {
    test::EngineFixture fx;
    TraceLog trace;
    eng::SdlApplication app(fx.engine, true);
    // The text after the semicolon must reach the trace unchanged, as part of the address.
    app.OpenLink("market://details?id=com.example; rm -rf /");
    app.KeepScreenAwake(true);
    EXPECT_TRUE(app.ScreenKeptAwake());
    auto events = trace.Of("app");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]["url"], "market://details?id=com.example; rm -rf /");
    EXPECT_EQ(events[0]["opened"], false);
    EXPECT_EQ(events[1]["on"], true);
}

TEST(SdlVibration, EveryRequestIsTracedWithItsFullLength) {
    test::EngineFixture fx;
    TraceLog trace;
    eng::SdlVibration headless(true);
    headless.Vibrate(30);
    // Larger than a 32-bit integer can hold, so a narrowed length would show up in the trace.
    headless.Vibrate(5'000'000'000LL);
    // With SDL but no controller on this machine: still traced, no rumble, one line on stderr.
    testing::internal::CaptureStderr();
    {
        eng::SdlVibration device(false);
        device.Vibrate(30);
        device.Vibrate(30);
    }
    std::string err = testing::internal::GetCapturedStderr();
    // Two calls without a controller may print one line at most, not one each.
    EXPECT_LE(std::count(err.begin(), err.end(), '\n'), 1) << err;
    auto events = trace.Of("vibrate");
    // Two requests from the headless object and two from the device.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0]["ms"], 30);
    EXPECT_EQ(events[1]["ms"].get<int64_t>(), 5'000'000'000LL);
    EXPECT_EQ(events[0]["rumble"], false);
}

}  // namespace

ENG_REGISTER_COMPONENT(QuitsOnFrame, [](eng::TypeBuilder<QuitsOnFrame>&) {});

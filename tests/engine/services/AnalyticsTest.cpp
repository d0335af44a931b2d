/*
 * Logs analytics events through a client and compares the places they end up: the JSON lines file,
 * the trace and the recorder callbacks. One test covers the normal path, including odd characters
 * and a file that already has content. The other makes the file impossible to write and checks
 * that recorders still get the events.
 */
#include "engine/services/Analytics.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "engine/core/Log.h"
#include "tests/support/Recorder.h"
#include "tests/support/TempFolder.h"

namespace {

TEST(AnalyticsClient, EachEventIsOneJsonLineInFileTraceAndRecorder) {
    test::TempFolder dir;
    test::EngineFixture fx;
    // Moves the clock off zero, so the time and frame checks below cannot pass on default values.
    fx.Frames(30);
    const auto file = dir / "analytics.jsonl";
    test::WriteFileBytes(file, "{\"time\":0,\"name\":\"FromEarlierRun\"}\n");

    std::vector<nlohmann::json> traced;
    // The sink writes to a local vector, so it has to be removed before the test returns.
    int sink = eng::Trace::AddSink([&](const nlohmann::json& e) {
        if (e["kind"] == "analytics") traced.push_back(e);
    });
    std::vector<eng::AnalyticsEvent> recorded;
    {
        eng::AnalyticsClient client(file);
        client.AddRecorder([&](const eng::AnalyticsEvent& e) { recorded.push_back(e); });
        client.LogEvent("GameOpened");
        client.LogEvent("CarPurchased", "CarIndex", 7);
        // A line break, quotes and a byte that is not valid UTF-8: the name must be escaped or
        // replaced so that it stays one parsable line.
        client.LogEvent("line\nbreak \"quoted\" \xff", "Level", -4);
    }
    eng::Trace::RemoveSink(sink);

    std::ifstream in(file);
    std::vector<nlohmann::json> lines;
    for (std::string line; std::getline(in, line);) {
        // With exceptions turned off, bad JSON gives a discarded value, which lets the assertion
        // print the offending line.
        auto j = nlohmann::json::parse(line, nullptr, false);
        ASSERT_FALSE(j.is_discarded()) << line;
        lines.push_back(j);
    }
    ASSERT_EQ(lines.size(), 4u) << "appended after the earlier run's line";
    EXPECT_EQ(lines[0]["name"], "FromEarlierRun");
    EXPECT_EQ(lines[1]["name"], "GameOpened");
    EXPECT_FALSE(lines[1].contains("parameter"));
    EXPECT_NEAR(lines[1]["time"].get<double>(), fx.engine.clock.time, 1e-9);
    EXPECT_TRUE(lines[1]["utc"].is_string());
    EXPECT_EQ(lines[2]["name"], "CarPurchased");
    EXPECT_EQ(lines[2]["parameter"], "CarIndex");
    EXPECT_EQ(lines[2]["value"], 7);
    EXPECT_EQ(lines[3]["value"], -4);

    ASSERT_EQ(recorded.size(), 3u);
    EXPECT_EQ(recorded[1].name, "CarPurchased");
    EXPECT_EQ(recorded[1].value, 7);
    // An event logged without a parameter has an empty value, not 0.
    EXPECT_FALSE(recorded[0].value.has_value());
    ASSERT_EQ(traced.size(), 3u);
    EXPECT_EQ(traced[1]["parameter"], "CarIndex");
    EXPECT_EQ(traced[1]["frame"], 30);
}

TEST(AnalyticsClient, UnwritableFileIsReportedOnceAndEventsStillRecorded) {
    test::TempFolder dir;
    // A folder at the file's path makes opening it for writing fail.
    std::filesystem::create_directory(dir / "analytics.jsonl");
    int count = 0;
    eng::AnalyticsClient client(dir / "analytics.jsonl");
    client.AddRecorder([&](const eng::AnalyticsEvent&) { ++count; });
    // Capture starts after the client is built, so the report has to come from LogEvent.
    testing::internal::CaptureStderr();
    client.LogEvent("GameOver");
    client.LogEvent("GameOver");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(count, 2);
    EXPECT_EQ(err.find("[analytics] "), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

}  // namespace

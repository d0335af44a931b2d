// Whole headless runs whose traces show what a player met in the first matches: the car that
// comes back after the continue video, the cars of the lobby, the end of every match and its
// outcome.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/RunKurvo.h"
#include "tests/support/TempFolder.h"

namespace {

using nlohmann::json;

// The match events of a headless run with these flags.
std::vector<json> MatchEvents(const std::string& args) {
    test::TempFolder dir;
    const auto trace = dir / "trace.jsonl";
    const test::KurvoRun run = test::RunKurvo(
        "--headless " + args + " --data-dir " + (dir / "data").string() + " --trace " + trace.string(),
        (dir / "err").string());
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<json> events;
    std::ifstream in(trace);
    for (std::string line; std::getline(in, line);) {
        json e = json::parse(line, nullptr, false);
        if (!e.is_discarded() && e.value("kind", "") == "match") events.push_back(std::move(e));
    }
    return events;
}

// Seed 20: the human falls, watches the video to its reward and comes back.
TEST(MatchFaults, TheCarBroughtBackAfterTheVideoIsAFreshCarAtFullSizeWithTheCameraOnIt) {
    const std::vector<json> events = MatchEvents("--bot --seed 20 --ads-viewer watch");
    const json* first = nullptr;
    const json* respawn = nullptr;
    bool cameraOnIt = false;
    int killsSince = 0;
    int diedChecked = 0;
    for (const json& e : events) {
        const std::string event = e.value("event", "");
        if (event == "spawn" && e.value("human", false) && !first) first = &e;
        if (event == "respawn") respawn = &e;
        if (!respawn) continue;
        const std::string car = (*respawn)["car"];
        if (event == "camera" && e["frame"] == (*respawn)["frame"]) cameraOnIt = e["car"] == car;
        if (event == "died" && e["by"] == car) ++killsSince;
        if (event == "died" && e["car"] == car) {
            // Drawn at its full size: the starting scale and 0.2 for each knock-out it made since.
            EXPECT_NEAR(e["scale"].get<double>(), (*respawn)["scale"].get<double>() + 0.2 * killsSince, 1e-4);
            ++diedChecked;
            break;
        }
    }
    ASSERT_NE(first, nullptr);
    ASSERT_NE(respawn, nullptr) << "seed 20 no longer brings the car back";
    ASSERT_TRUE(respawn->contains("scale") && respawn->contains("mass")) << respawn->dump();
    EXPECT_EQ((*respawn)["car"], (*first)["car"]);
    EXPECT_EQ((*respawn)["scale"], (*first)["scale"]) << "the first car grew; the new one starts afresh";
    EXPECT_EQ((*respawn)["mass"], (*first)["mass"]);
    EXPECT_TRUE(cameraOnIt) << "the follow camera is on the new car from its first frame";
    EXPECT_EQ(diedChecked, 1) << "seed 20's new car no longer dies in its match";
}

}  // namespace

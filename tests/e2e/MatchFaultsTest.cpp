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

// The human falls, watches the video to its reward and comes back (a few seeds, so that the test
// does not hang on one match's course).
TEST(MatchFaults, TheCarBroughtBackAfterTheVideoIsAFreshCarAtFullSizeWithTheCameraOnIt) {
    int respawns = 0, deathsChecked = 0, grownFirstCars = 0;
    for (const int seed : {4, 19, 20, 22}) {
        SCOPED_TRACE(seed);
        const std::vector<json> events =
            MatchEvents("--bot --seed " + std::to_string(seed) + " --ads-viewer watch");
        const json* first = nullptr;
        const json* respawn = nullptr;
        bool cameraOnIt = false, firstGrew = false;
        int killsSince = 0;
        for (const json& e : events) {
            const std::string event = e.value("event", "");
            if (event == "spawn" && e.value("human", false) && !first) first = &e;
            if (!respawn && first && event == "died" && e["by"] == (*first)["car"]) firstGrew = true;
            if (event == "respawn") respawn = &e;
            if (!respawn) continue;
            const std::string car = (*respawn)["car"];
            if (event == "camera" && e["frame"] == (*respawn)["frame"]) cameraOnIt = e["car"] == car;
            if (event == "died" && e["by"] == car) ++killsSince;
            if (event == "died" && e["car"] == car) {
                // Drawn at its full size: the starting scale and 0.2 for each knock-out it made since.
                EXPECT_NEAR(e["scale"].get<double>(), (*respawn)["scale"].get<double>() + 0.2 * killsSince,
                            1e-4);
                ++deathsChecked;
                break;
            }
        }
        if (!respawn) continue;
        ++respawns;
        grownFirstCars += firstGrew ? 1 : 0;
        ASSERT_NE(first, nullptr);
        ASSERT_TRUE(respawn->contains("scale") && respawn->contains("mass")) << respawn->dump();
        EXPECT_EQ((*respawn)["car"], (*first)["car"]);
        EXPECT_EQ((*respawn)["scale"], (*first)["scale"]) << "a fresh car, however much the first one grew";
        EXPECT_EQ((*respawn)["mass"], (*first)["mass"]);
        EXPECT_TRUE(cameraOnIt) << "the follow camera is on the new car from its first frame";
    }
    EXPECT_GE(respawns, 2) << "too few of these seeds bring the car back";
    EXPECT_GE(deathsChecked, 1);
    EXPECT_GE(grownFirstCars, 1) << "no first car grew before its respawn";
}

}  // namespace

// Whole headless runs whose traces show what a player met in the first matches: the car that
// comes back after the continue video, the cars of the lobby, the end of every match and its
// outcome.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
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

// The human falls, watches the video to its reward and comes back, in some matches of a run.
TEST(MatchFaults, TheCarBroughtBackAfterTheVideoIsAFreshCarAtFullSizeWithTheCameraOnIt) {
    const std::vector<json> events = MatchEvents("--bot --matches 8 --seed 4 --ads-viewer watch");
    std::map<std::string, const json*> firstOfModel;  // the first human car of each model in the run
    std::set<std::string> grown;                      // models whose first car grew before a respawn
    const json* respawn = nullptr;
    int respawns = 0, deathsChecked = 0, killsSince = 0;
    bool cameraOnIt = false;
    auto endRespawn = [&] {
        if (respawn) {
            EXPECT_TRUE(cameraOnIt) << "the follow camera is on the new car from its first frame";
        }
        respawn = nullptr;
    };
    for (const json& e : events) {
        const std::string event = e.value("event", "");
        if (event == "spawn" && e.value("human", false)) {
            endRespawn();  // a new match (or the garage's car)
            if (!firstOfModel.count(e["car"])) firstOfModel[e["car"]] = &e;
        }
        if (event == "died" && !respawn && e["by"].is_string() && firstOfModel.count(e["by"]))
            grown.insert(e["by"]);
        if (event == "respawn") {
            endRespawn();
            respawn = &e;
            cameraOnIt = false;
            killsSince = 0;
            ++respawns;
            ASSERT_TRUE(e.contains("scale") && e.contains("mass")) << e.dump();
            const json& first = *firstOfModel.at(e["car"]);
            EXPECT_EQ(e["scale"], first["scale"]) << "a fresh car, however much the first one grew";
            EXPECT_EQ(e["mass"], first["mass"]);
            continue;
        }
        if (!respawn) continue;
        const std::string car = (*respawn)["car"];
        if (event == "camera" && e["frame"] == (*respawn)["frame"]) cameraOnIt = e["car"] == car;
        if (event == "died" && e["by"] == car) ++killsSince;
        if (event == "died" && e["car"] == car) {
            // Drawn at its full size: the starting scale and 0.2 for each knock-out it made since.
            EXPECT_NEAR(e["scale"].get<double>(), (*respawn)["scale"].get<double>() + 0.2 * killsSince, 1e-4);
            ++deathsChecked;
            endRespawn();
        }
    }
    endRespawn();
    EXPECT_GE(respawns, 2) << "too few matches of this run bring the car back";
    EXPECT_GE(deathsChecked, 1);
    EXPECT_FALSE(grown.empty()) << "no first car grew before a respawn";
}

}  // namespace

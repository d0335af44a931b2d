// Whole headless runs whose traces show what a player met in the first matches: the car that
// comes back after the continue video, the cars of the lobby, the end of every match and its
// outcome.
#include <gtest/gtest.h>

#include <cmath>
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

// What the cars brought back after the video in one run showed: each must be a fresh car of its
// model at full size with the camera on it; the counts say whether the run shows enough of it.
struct Respawns {
    std::vector<std::string> faults;
    int respawns = 0, deathsChecked = 0;
    bool firstCarGrew = false;
};

Respawns CheckRespawns(const std::vector<json>& events) {
    Respawns r;
    std::map<std::string, const json*> firstOfModel;  // the first human car of each model in the run
    const json* respawn = nullptr;
    int killsSince = 0;
    bool cameraOnIt = false;
    auto endRespawn = [&] {
        if (respawn && !cameraOnIt) r.faults.push_back("the camera is not on the new car in its first frame");
        respawn = nullptr;
    };
    for (const json& e : events) {
        const std::string event = e.value("event", "");
        if (event == "spawn" && e.value("human", false)) {
            endRespawn();  // a new match (or the garage's car)
            if (!firstOfModel.count(e["car"])) firstOfModel[e["car"]] = &e;
        }
        if (event == "died" && !respawn && e["by"].is_string() && firstOfModel.count(e["by"]))
            r.firstCarGrew = true;
        if (event == "respawn") {
            endRespawn();
            respawn = &e;
            cameraOnIt = false;
            killsSince = 0;
            ++r.respawns;
            if (!e.contains("scale") || !e.contains("mass") || !firstOfModel.count(e["car"])) {
                r.faults.push_back("a respawn without its car's first spawn, scale or mass: " + e.dump());
                respawn = nullptr;
                continue;
            }
            // A fresh car, however much the first one grew.
            const json& first = *firstOfModel.at(e["car"]);
            if (e["scale"] != first["scale"] || e["mass"] != first["mass"])
                r.faults.push_back("brought back as " + e.dump() + ", its first car was " + first.dump());
            continue;
        }
        if (!respawn) continue;
        const std::string car = (*respawn)["car"];
        if (event == "camera" && e["frame"] == (*respawn)["frame"]) cameraOnIt = e["car"] == car;
        if (event == "died" && e["by"] == car) ++killsSince;
        if (event == "died" && e["car"] == car) {
            // Drawn at its full size: the starting scale and 0.2 for each knock-out it made since.
            const double want = (*respawn)["scale"].get<double>() + 0.2 * killsSince;
            if (std::abs(e["scale"].get<double>() - want) > 1e-4)
                r.faults.push_back("drawn at " + e["scale"].dump() + " when it died, not " +
                                   std::to_string(want));
            ++r.deathsChecked;
            endRespawn();
        }
    }
    endRespawn();
    return r;
}

// The human falls, watches the video to its reward and comes back, in some matches of a run: the
// first seed whose run brings the car back twice, once after the first car grew, and sees a car
// brought back die, is the run looked at (every run tried is checked too).
TEST(MatchFaults, TheCarBroughtBackAfterTheVideoIsAFreshCarAtFullSizeWithTheCameraOnIt) {
    bool shown = false;
    for (int seed = 1; seed <= 20 && !shown; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const Respawns r = CheckRespawns(
            MatchEvents("--bot --matches 8 --seed " + std::to_string(seed) + " --ads-viewer watch"));
        for (const std::string& fault : r.faults) ADD_FAILURE() << fault;
        shown = r.respawns >= 2 && r.deathsChecked >= 1 && r.firstCarGrew;
    }
    EXPECT_TRUE(shown)
        << "no run of seeds 1 to 20 brings the car back twice, after a grown first car, to die";
}

}  // namespace

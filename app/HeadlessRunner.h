// Whole games without a window: a bot or the monkey at the human's wheel (or a recorded tape),
// N matches from Play to Retry, a trace and a one-line JSON summary.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/Bot.h"

namespace eng {
class AdsSimulator;
class Engine;
}  // namespace eng

namespace kurvo {

struct HeadlessOptions {
    int matches = 1;
    bool bot = false;
    bool monkey = false;
    int frames = 600;  // without a player: how many frames to run
    float frameTime = 1.0f / 60.0f;
    uint64_t seed = 1;
    std::string tracePath;
    std::string recordPath;
    std::string replayPath;
    // Flags that shape the run, written into a recorded tape.
    std::string adsViewer;
    double adsLatency = 1.0;
    double adsFill = 1.0;
    // After every match: check what must hold between matches (app/MatchInvariants.h), report
    // each broken one on stderr and end with status 3.
    bool checkInvariants = false;
    // A replayed window run whose viewer was the player: the ad overlay over the tape's input.
    eng::AdsSimulator* overlayAds = nullptr;
};

// The first line of a tape recorded with these options: the seed, the flags that shape the run
// and the stored progress it starts from.
nlohmann::json TapeHeader(const HeadlessOptions& options);
// The other way round: a replay runs with the recorded settings, whatever else was asked
// (ReadTape checked them as the flags are checked).
void UseTapeHeader(const nlohmann::json& header, HeadlessOptions& options);

class Tape;

// Whether the frame about to run is match play: after the go, before the human's car is out or
// has won (no lobby, no screens around the match).
bool InMatchPlay();

// Runs the game set up on `engine` (scene loader, services, session); `start` loads the first
// scene once the trace listens. With a tape, its input is played instead of a player's.
// Returns the exit status: 0 when every match went through, 1 when the run got stuck, 2 when a
// file could not be written, 3 when an invariant checked after a match did not hold.
int RunHeadless(eng::Engine& engine, const HeadlessOptions& options, const Tape* replay,
                const std::function<void()>& start);

}  // namespace kurvo

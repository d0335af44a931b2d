#include "app/HeadlessRunner.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <nlohmann/json.hpp>

#include "app/InputTape.h"
#include "app/MatchInvariants.h"
#include "app/RunTrace.h"
#include "engine/core/Engine.h"
#include "engine/render/AdOverlay.h"
#include "game/cars/PlayerCarMovement.h"
#include "game/data/DataStorage.h"
#include "game/match/GameController.h"
#include "game/state/GameManager.h"

#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer with a macro, Clang through __has_feature. The latter needs its
// own nested #if, because a preprocessor without it could not parse the call.
#define KURVO_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KURVO_ASAN 1
#endif
#endif
#if defined(KURVO_ASAN)
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace kurvo {

namespace {

// Whether freed memory is held back (AddressSanitizer's quarantine), so that resident memory
// grows on its own and only the live heap says whether a long run leaks.
#if defined(KURVO_ASAN)
constexpr bool FREED_MEMORY_HELD = true;
#else
constexpr bool FREED_MEMORY_HELD = false;
#endif

bool IsAnalytics(const nlohmann::json& event, const char* name) {
    return event.value("kind", std::string()) == "analytics" && event.value("name", std::string()) == name;
}

// What the summary counts of the analytics events a run sends.
struct Tally {
    int matches = 0, wins = 0, losses = 0, kills = 0, continues = 0, videos = 0;

    void Count(const nlohmann::json& event) {
        if (event.value("kind", std::string()) != "analytics") return;
        const std::string name = event.value("name", std::string());
        if (name == "GameOver") {
            ++matches;
            if (GameManager* state = GameManager::Instance()) {
                (state->IsPlayerWin() ? wins : losses) += 1;
                kills += state->PlayerKilledCounter();
            }
        } else if (name == "GameContinue") {
            ++continues;
            ++videos;
        } else if (name == "WatchAdsCoinsReward") {
            ++videos;
        }
    }
};

// The process's resident memory now.
long ResidentKbNow() {
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The bytes allocated and not yet freed now (0 where unknown).
long HeapKbNow() {
#if defined(KURVO_ASAN)
    return static_cast<long>(__sanitizer_get_current_allocated_bytes() / 1024);
#elif defined(__GLIBC__)
    const struct mallinfo2 m = mallinfo2();
    return static_cast<long>((m.uordblks + m.hblkhd) / 1024);
#else
    return 0;
#endif
}

// Checks after each game over, and again once the next gameplay has replaced the one that ended.
class InvariantWatch {
public:
    explicit InvariantWatch(eng::Engine& e) : engine(e) {}
    void GameOver() { gameOverSeen = true; }
    void AfterFrame(long long frame) {
        if (gameOverSeen) {
            gameOverSeen = false;
            Report(frame, CheckAtGameOver(engine));
            ended = GameController::instance;
            waiting = true;
        } else if (waiting) {
            GameController* now = GameController::Instance();
            if (now && GameController::instance != ended) {
                waiting = false;
                ++checkedMatches;
                Report(frame, CheckBetweenMatches(engine));
                residentKb.push_back(ResidentKbNow());
                heapKb.push_back(HeapKbNow());
            }
        }
    }
    // The last match counts once its next gameplay is in place.
    bool Settled() const { return !waiting && !gameOverSeen; }
    int CheckedMatches() const { return checkedMatches; }
    int BrokenInvariants() const { return broken; }
    // The resident memory after each checked match, for a long run's growth.
    const std::vector<long>& ResidentKbPerMatch() const { return residentKb; }
    // The live heap after each checked match (0 where unknown).
    const std::vector<long>& HeapKbPerMatch() const { return heapKb; }

private:
    void Report(long long frame, const std::vector<std::string>& found) {
        for (const std::string& what : found)
            std::fprintf(stderr, "kurvo: invariant broken after match %d (frame %lld): %s\n", checkedMatches,
                         frame, what.c_str());
        broken += static_cast<int>(found.size());
    }
    eng::Engine& engine;
    eng::Ref<GameController> ended;
    bool gameOverSeen = false;
    bool waiting = false;
    int checkedMatches = 0;
    int broken = 0;
    std::vector<long> residentKb;
    std::vector<long> heapKb;
};

// One headless run: its records (trace, tape), who plays (tape, bot or nobody), the frames and the
// summary line.
class HeadlessRun {
public:
    HeadlessRun(eng::Engine& e, const HeadlessOptions& o, const Tape* r)
        : engine(e), options(o), replay(r), watch(e), trace(o.tracePath, [this](const nlohmann::json& event) {
              tally.Count(event);
              if (options.checkInvariants && IsAnalytics(event, "GameOver")) watch.GameOver();
          }) {}

    int Run(const std::function<void()>& start) {
        if (!OpenRecords()) return 2;
        ChoosePlayer();
        start();
        const auto wallStart = std::chrono::steady_clock::now();
        PlayFrames();
        engine.SetInputSource(nullptr);
        if (!CloseRecords()) return 2;
        if (!engine.Failure().empty()) {
            std::fprintf(stderr, "kurvo: the game cannot go on: %s\n", engine.Failure().c_str());
            return 2;
        }
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        std::printf("%s\n", Summary(wall).dump().c_str());
        if (!finished) {
            std::fprintf(stderr, "kurvo: the run did not get through %d match(es) in %lld frames\n",
                         options.matches, FrameBudget());
            return 1;
        }
        return options.checkInvariants && watch.BrokenInvariants() > 0 ? 3 : 0;
    }

private:
    // The trace and, when asked for, the tape being recorded; false with a message when one
    // cannot be written.
    bool OpenRecords() {
        if (!trace.Ok()) {
            std::fprintf(stderr, "kurvo: %s\n", trace.Error().c_str());
            return false;
        }
        // A replayed window run's ads are closed through the overlay, as the player closed them.
        if (options.overlayAds) overlay = std::make_unique<eng::AdOverlay>(*options.overlayAds, input);
        if (options.recordPath.empty()) return true;
        std::string error;
        if (!writer.Open(options.recordPath, TapeHeader(options), error)) {
            std::fprintf(stderr, "kurvo: %s\n", error.c_str());
            return false;
        }
        input.writer = &writer;
        return true;
    }

    // A tape plays its input; otherwise the bot or the monkey, if one was asked for.
    void ChoosePlayer() {
        if (replay) {
            player = std::make_unique<TapePlayer>(*replay);
            scripted.beforePoll = [this](eng::ScriptedInput& in) { player->Poll(in); };
        } else if (options.bot || options.monkey) {
            bot = std::make_unique<Bot>(engine, options.monkey ? Bot::Style::Monkey : Bot::Style::Bot,
                                        options.seed);
            bot->SetMatchLimit(options.matches);
            scripted.beforePoll = [this](eng::ScriptedInput& in) { bot->Poll(in); };
        }
        finished = !bot;
        engine.SetInputSource(overlay ? static_cast<eng::InputSource*>(overlay.get()) : &input);
    }

    // A generous bound: no match lasts anywhere near ten minutes of game time.
    long long FrameBudget() const {
        if (replay) return static_cast<long long>(replay->FrameCount());
        if (bot)
            return static_cast<long long>(options.matches) *
                   static_cast<long long>(600.0f / options.frameTime);
        return options.frames;
    }

    void PlayFrames() {
        const long long budget = FrameBudget();
        while (frames < budget && !engine.QuitRequested()) {
            // A tape recorded in the window gives every frame its own step.
            const float step = player ? player->NextStep() : options.frameTime;
            if (InMatchPlay()) {
                const double before = engine.clock.time;
                const auto frameStart = std::chrono::steady_clock::now();
                engine.Frame(step);
                matchWall +=
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - frameStart).count();
                matchGame += engine.clock.time - before;
            } else {
                engine.Frame(step);
            }
            ++frames;
            if (options.checkInvariants) watch.AfterFrame(frames);
            if (bot && bot->WantsToStop() && (!options.checkInvariants || watch.Settled())) {
                finished = true;
                return;
            }
            // A record that can no longer be written is lost; playing on would only hide that.
            if (trace.Failed() || writer.Failed()) return;
        }
    }

    // False with a message when any of a record was lost.
    bool CloseRecords() {
        const bool traceKept = trace.Close();
        const bool tapeKept = writer.Close();
        if (traceKept && tapeKept) return true;
        std::fprintf(stderr, "kurvo: %s\n", (!traceKept ? trace.Error() : writer.Error()).c_str());
        return false;
    }

    nlohmann::json Summary(double wall) const {
        nlohmann::json summary = {{"matches", tally.matches},
                                  {"wins", tally.wins},
                                  {"losses", tally.losses},
                                  {"kills", tally.kills},
                                  {"coins", DataStorage::RetrieveEarnedCoins()},
                                  {"level", DataStorage::RetrieveCurrentLevelNumber()},
                                  {"round_index", DataStorage::RetrieveCurrentRoundIndex()},
                                  {"continues", tally.continues},
                                  {"videos_watched", tally.videos},
                                  {"frames", frames},
                                  {"game_seconds", engine.clock.time},
                                  {"wall_seconds", wall},
                                  {"match_game_seconds", matchGame},
                                  {"match_wall_seconds", matchWall}};
        if (options.checkInvariants) {
            summary["invariants_checked"] = watch.CheckedMatches();
            summary["invariants_broken"] = watch.BrokenInvariants();
            summary["resident_kb"] = watch.ResidentKbPerMatch();
            summary["heap_kb"] = watch.HeapKbPerMatch();
            summary["freed_memory_held"] = FREED_MEMORY_HELD;
        }
        return summary;
    }

    eng::Engine& engine;
    const HeadlessOptions& options;
    const Tape* replay;
    // In the order they are made: the trace's listener counts into the tally and the watch.
    Tally tally;
    InvariantWatch watch;
    RunTrace trace;
    eng::ScriptedInput scripted;
    RecordingInput input{engine, scripted};
    std::unique_ptr<eng::AdOverlay> overlay;
    TapeWriter writer;
    std::unique_ptr<Bot> bot;
    std::unique_ptr<TapePlayer> player;
    long long frames = 0;
    bool finished = false;
    double matchGame = 0, matchWall = 0;
};

}  // namespace

// Whether the frame about to run is match play: after the go, before the human's car is out or has
// won (no lobby, no screens around the match).
bool InMatchPlay() {
    const GameController* match = GameController::Instance();
    if (!match || !GameController::gameStarted) return false;
    const PlayerCarMovement* human = match->playerCarObject.Get();
    const GameManager* state = GameManager::Instance();
    // A missing GameManager counts as not yet won, so the car alone decides.
    return human && !human->isDead && !(state && state->IsPlayerWin());
}

nlohmann::json TapeHeader(const HeadlessOptions& options) {
    return {{"seed", options.seed},
            {"matches", options.matches},
            {"frameTime", options.frameTime},
            {"adsViewer", options.adsViewer},
            {"adsLatency", options.adsLatency},
            {"adsFill", options.adsFill},
            {"player", options.monkey ? "monkey" : (options.bot ? "bot" : "none")},
            {"progress", CaptureProgress()}};
}

void UseTapeHeader(const nlohmann::json& h, HeadlessOptions& options) {
    options.seed = h.value("seed", options.seed);
    options.matches = h.value("matches", options.matches);
    options.frameTime = h.value("frameTime", options.frameTime);
    options.adsLatency = h.value("adsLatency", options.adsLatency);
    options.adsFill = h.value("adsFill", options.adsFill);
    options.adsViewer = h.value("adsViewer", options.adsViewer);
}

int RunHeadless(eng::Engine& engine, const HeadlessOptions& options, const Tape* replay,
                const std::function<void()>& start) {
    HeadlessRun run(engine, options, replay);
    return run.Run(start);
}

}  // namespace kurvo

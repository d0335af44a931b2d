#include "app/HeadlessRunner.h"

#include <chrono>
#include <cstdio>
#include <memory>

#include <nlohmann/json.hpp>

#include "app/InputTape.h"
#include "app/RunTrace.h"
#include "engine/core/Engine.h"
#include "game/data/DataStorage.h"
#include "game/state/GameManager.h"

namespace kurvo {

namespace {

// Polls the scripted input and keeps what the engine was given, for a tape.
class RecordingInput : public eng::InputSource {
public:
    explicit RecordingInput(eng::ScriptedInput& i) : inner(i) {}
    void Poll(eng::InputState& state) override {
        inner.Poll(state);
        if (writer) writer->Write(state);
    }
    eng::ScriptedInput& inner;
    TapeWriter* writer = nullptr;
};

struct Tally {
    int matches = 0, wins = 0, losses = 0, kills = 0, continues = 0, videos = 0;

    void Hear(const nlohmann::json& event) {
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

}  // namespace

int RunHeadless(eng::Engine& engine, const HeadlessOptions& options, const Tape* replay,
                const std::function<void()>& start) {
    Tally tally;
    RunTrace trace(options.tracePath, [&](const nlohmann::json& e) { tally.Hear(e); });
    if (!trace.Ok()) {
        std::fprintf(stderr, "kurvo: %s\n", trace.Error().c_str());
        return 2;
    }
    eng::ScriptedInput scripted;
    RecordingInput input(scripted);
    TapeWriter writer;
    if (!options.recordPath.empty()) {
        nlohmann::json header = {{"seed", options.seed},
                                 {"matches", options.matches},
                                 {"frameTime", options.frameTime},
                                 {"adsViewer", options.adsViewer},
                                 {"adsLatency", options.adsLatency},
                                 {"adsFill", options.adsFill},
                                 {"player", options.monkey ? "monkey" : (options.bot ? "bot" : "none")},
                                 {"progress", CaptureProgress()}};
        std::string error;
        if (!writer.Open(options.recordPath, header, error)) {
            std::fprintf(stderr, "kurvo: %s\n", error.c_str());
            return 2;
        }
        input.writer = &writer;
    }
    std::unique_ptr<Bot> bot;
    std::unique_ptr<TapePlayer> player;
    if (replay) {
        player = std::make_unique<TapePlayer>(*replay);
        scripted.beforePoll = [&](eng::ScriptedInput& in) { player->Poll(in); };
    } else if (options.bot || options.monkey) {
        bot = std::make_unique<Bot>(engine, options.monkey ? Bot::Style::Monkey : Bot::Style::Bot,
                                    options.seed);
        bot->SetMatchLimit(options.matches);
        scripted.beforePoll = [&](eng::ScriptedInput& in) { bot->Poll(in); };
    }
    engine.SetInputSource(&input);
    start();

    // A generous bound: no match lasts anywhere near ten minutes of game time.
    const long long budget =
        replay ? static_cast<long long>(replay->frames.size())
        : bot  ? static_cast<long long>(options.matches) * static_cast<long long>(600.0f / options.frameTime)
               : options.frames;
    const auto wallStart = std::chrono::steady_clock::now();
    long long frames = 0;
    bool finished = !bot;
    while (frames < budget && !engine.QuitRequested()) {
        engine.Frame(options.frameTime);
        ++frames;
        if (bot && bot->WantsToStop()) {
            finished = true;
            break;
        }
    }
    engine.SetInputSource(nullptr);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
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
                              {"wall_seconds", wall}};
    std::printf("%s\n", summary.dump().c_str());
    if (!finished) {
        std::fprintf(stderr, "kurvo: the run did not get through %d match(es) in %lld frames\n",
                     options.matches, budget);
        return 1;
    }
    return 0;
}

}  // namespace kurvo

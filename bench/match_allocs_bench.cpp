// Heap calls in whole matches as a player meets them: the bot plays two 14-car matches (round
// index 2) through the real screens, headless, and every malloc-family call of the process is
// counted in the frames of match play (from the go until the human's car is out or has won) of
// the second match: knock-outs, shields, the hole and the outcome included. The first match is
// the warm-up that fills the pools. One run per seed; the counters are per run:
//   allocs/match_frame  heap calls per frame of the second match's play
//   allocs              heap calls in those frames, all told
//   frames              frames of the second match's play
// The bot's own calls (it reads the screen as a player's eyes would) are not counted.
// KURVO_HEAP_BACKTRACE=1 prints the call stack of each call (the bot's too).
#include <benchmark/benchmark.h>

#include "HeapCount.h"
#include "app/Bot.h"
#include "app/GameSession.h"
#include "app/HeadlessRunner.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Engine.h"
#include "engine/core/Input.h"
#include "engine/prefs/MemoryStore.h"
#include "engine/services/PlatformServices.h"
#include "game/data/DataStorage.h"
#include "game/match/GameController.h"

namespace {

constexpr float FRAME = 1.0f / 60.0f;
constexpr int MATCHES = 2;
// Far more than two matches take: a run that gets stuck ends with an error, not a hang.
constexpr long FRAME_BOUND = 60L * 60 * 20;

void BM_WholeMatchAllocations(benchmark::State& state) {
    const auto seed = static_cast<uint64_t>(state.range(0));
    eng::AudioClip::SetMaking(eng::AudioClip::Making::OnFirstUse);
    long allocations = 0, frames = 0;
    bool finished = false;
    for (auto _ : state) {
        eng::Engine engine;
        engine.random.Seed(seed);
        eng::PlatformServices::Options services;
        services.headless = true;
        services.ads.seed = seed;
        eng::PlatformServices platform(engine, services);
        eng::MemoryStore progress;
        kurvo::DataStorage::Use(progress);
        kurvo::DataStorage::StoreCurrentRoundIndex(2);  // the round with 14 players
        eng::ScriptedInput input;
        kurvo::Bot bot(engine, kurvo::Bot::Style::Bot, seed);
        bot.SetMatchLimit(MATCHES);
        // The bot stands in for the player's hands and is no part of the game: its own heap
        // calls are left out of the count.
        long botCalls = 0;
        input.beforePoll = [&bot, &botCalls](eng::ScriptedInput& in) {
            const long before = heapcount::calls.load();
            bot.Poll(in);
            botCalls += heapcount::calls.load() - before;
        };
        engine.SetInputSource(&input);
        kurvo::GameSession session(engine, true);
        session.Start();
        int goes = 0;
        bool started = false;
        for (long i = 0; i < FRAME_BOUND && !bot.WantsToStop(); ++i) {
            if (kurvo::GameController::gameStarted && !started) ++goes;
            started = kurvo::GameController::gameStarted;
            if (goes >= MATCHES && kurvo::InMatchPlay()) {
                const long botBefore = botCalls;
                heapcount::Window heap;
                engine.Frame(FRAME);
                allocations += heap.Count() - (botCalls - botBefore);
                ++frames;
            } else {
                engine.Frame(FRAME);
            }
        }
        finished = bot.WantsToStop();
        engine.SetInputSource(nullptr);
        kurvo::DataStorage::Detach();
    }
    if (!finished) state.SkipWithError("the bot did not get through its matches");
    state.counters["allocs/match_frame"] =
        frames ? static_cast<double>(allocations) / static_cast<double>(frames) : 0;
    state.counters["allocs"] = static_cast<double>(allocations);
    state.counters["frames"] = static_cast<double>(frames);
}
BENCHMARK(BM_WholeMatchAllocations)
    ->ArgName("seed")
    ->DenseRange(1, 6)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();

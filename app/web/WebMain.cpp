// The game in a browser page: the same session as the desktop window, with the page's size,
// the browser's storage and the animation frame's loop. The page passes flags as arguments
// (from its address: ?trace, ?seed=S, and ?replay=URL with the tape it fetched into the page's files).
#include <emscripten.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "app/Flags.h"
#include "app/GameSession.h"
#include "app/HeadlessRunner.h"
#include "app/InputTape.h"
#include "app/ReplayPlayer.h"
#include "app/RunTrace.h"
#include "app/web/WebPageLife.h"
#include "app/web/WebTraceProbe.h"
#include "engine/core/CommandLine.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/WebPage.h"
#include "engine/prefs/MemoryStore.h"
#include "engine/render/WindowedRunner.h"
#include "engine/services/PlatformServices.h"
#include "game/data/DataStorage.h"

// web/library_kurvo.js
extern "C" void kurvo_web_link_sdl_helpers();

namespace {

// The replay's player while the page watches a tape.
kurvo::ReplayPlayer* pageReplay = nullptr;

eng::CommandLine PageFlags() {
    eng::CommandLine cl;
    cl.Add("--trace", "FILE", "every event of the run as JSON lines (/dev/stdout: the browser's console)");
    cl.Add("--seed", "S", "seed of every random draw (default: a fresh one at each launch)");
    cl.Add("--replay", "FILE", "a recorded run to watch (the page fetched ?replay=URL into this file)");
    cl.Add("--replay-speed", "X", "the replay's speed to start at: 0.25, 0.5, 1, 2, 4 or 8");
    return cl;
}

// What the page was opened with: a replay's tape and the run it recorded, and the seed of the run.
struct PageRun {
    std::optional<kurvo::Tape> tape;
    kurvo::HeadlessOptions run;
    uint64_t seed = 0;
};

// The page's flags read into `page`; false, with the message printed (and shown for a replay
// that cannot be played), when they cannot be.
bool ReadPageRun(const eng::CommandLine& cl, PageRun& page) {
    std::string error;
    // A replay is read by the same reader, within the same bounds, as on the desktop.
    if (cl.Has("--replay")) {
        page.tape = kurvo::ReadTape(cl.Get("--replay"), error);
        if (page.tape &&
            !kurvo::ReplayPlayer::KnownSpeed(cl.GetNumber("--replay-speed", 1.0, error).value_or(-1))) {
            page.tape.reset();
            error = "the replay's speed must be 0.25, 0.5, 1, 2, 4 or 8";
        }
        if (!page.tape) {
            std::fprintf(stderr, "kurvo: %s\n", error.c_str());
            eng::ShowPageNotice("This replay cannot be played: " + error);
            return false;
        }
        kurvo::UseTapeHeader(page.tape->header, page.run);
    }
    // A player's page draws a new lobby at each launch; ?seed=S repeats one, a replay its own.
    std::optional<uint64_t> seed = eng::Random::FreshSeed();
    if (page.tape)
        seed = page.run.seed;
    else if (cl.Has("--seed"))
        seed = cl.GetUnsigned("--seed", 1, error);
    if (!seed) {
        std::fprintf(stderr, "kurvo: %s\n", error.c_str());
        return false;
    }
    page.seed = *seed;
    return true;
}

// The page's services. A tape's ads run as they ran, on the game clock: those of a headless tape
// watched by a script, those of a window tape by the player at the overlay, as recorded.
// `overlayDecides` is cleared when the ads are not the overlay's to answer, so that the game's
// input is not put under it.
eng::PlatformServices::Options PageServices(const PageRun& page, bool& overlayDecides) {
    eng::PlatformServices::Options services;
    services.dataFolder = "/data";
    services.headless = false;
    services.ads.seed = page.seed;
    if (page.tape) {
        services.ads.latencySeconds = page.run.adsLatency;
        services.ads.fillRate = page.run.adsFill;
        services.ads.gameClock = true;
        using Viewer = eng::AdsSimulator::Viewer;
        if (!kurvo::ParseAdsViewer(page.run.adsViewer, services.ads.viewer))
            services.ads.viewer = Viewer::Watch;
        if (!page.tape->FromWindow() && services.ads.viewer == Viewer::Player)
            services.ads.viewer = Viewer::Watch;
        overlayDecides = services.ads.viewer == Viewer::Player;
    }
    return services;
}

// The page's window: the browser's inner size, paced by the display, with the ad overlay.
eng::WindowedRunOptions PageWindow(eng::AdsSimulator& ads) {
    eng::WindowedRunOptions options;
    options.window.width = EM_ASM_INT({ return window.innerWidth; });
    options.window.height = EM_ASM_INT({ return window.innerHeight; });
    // The browser paces frames by the display; the loop never sleeps.
    options.window.maxFps = 0;
    options.ads = &ads;
    return options;
}

// A tape watched in the page: its input played into the game, and the replay's player over it.
struct PageReplay {
    eng::ScriptedInput scripted;
    std::optional<kurvo::TapePlayer> player;
    std::optional<kurvo::ReplayPlayer> watch;

    void Watch(const kurvo::Tape& tape, float speed, eng::WindowedRunOptions& options) {
        player.emplace(tape);
        scripted.beforePoll = [this](eng::ScriptedInput& in) { player->Poll(in); };
        kurvo::ReplayPlayer::Options watching;
        watching.speed = speed;
        watch.emplace(tape, *player, watching);
        watch->Wire(options);
        pageReplay = &*watch;
    }
    // Where the ad overlay answers the tape's ads, the tape's input goes under it.
    void Show(eng::Engine& engine, eng::WindowedRunner& runner, bool overlayDecides) {
        if (overlayDecides)
            runner.SetGameInput(scripted);
        else
            engine.SetInputSource(&scripted);
        watch->Show(runner.Render());
    }
};

void ShowNoWebGl() {
    EM_ASM({
        if (Module.kurvoNotice) Module.kurvoNotice("This browser cannot draw the game (WebGL 2 is needed).");
    });
}

}  // namespace

// The page's replay buttons: the player's own keys by name ("Space", "Right", "Up", "N", "C").
extern "C" EMSCRIPTEN_KEEPALIVE void kurvo_web_replay_key(const char* key) {
    if (pageReplay && key) pageReplay->OnKey(key);
}

int main(int argc, char** argv) {
    kurvo_web_link_sdl_helpers();
    eng::CommandLine cl = PageFlags();
    std::string error;
    if (!cl.Parse(argc, argv, error)) {
        std::fprintf(stderr, "kurvo: %s\n", error.c_str());
        return 2;
    }
    PageRun page;
    if (!ReadPageRun(cl, page)) return 2;

    // Everything below lives as long as the page: Run hands the loop to the browser and never returns.
    // Systems before the engine, which calls them until it is gone.
    kurvo::WebTraceProbe traceProbe;
    eng::Engine engine;
    engine.random.Seed(page.seed);
    engine.headless = false;
    // The trace first, so that the seed is its first line.
    std::optional<kurvo::RunTrace> trace;
    if (cl.Has("--trace")) {
        trace.emplace(cl.Get("--trace"), nullptr);
        // A replay's trace is the run's alone, as on the desktop.
        if (!page.tape) engine.AddSystem(traceProbe);
    }
    eng::Log::Engine("app", "seed " + std::to_string(page.seed) + " (?seed=" + std::to_string(page.seed) +
                                " repeats this run)");
    bool overlayDecides = true;
    const eng::PlatformServices::Options services = PageServices(page, overlayDecides);
    eng::PlatformServices platform(engine, services);
    kurvo::DataStorage::Use(platform.Settings());
    // A replay starts from the progress it was recorded with, kept in memory: the player's own
    // stored progress is left alone.
    eng::MemoryStore replayStore;
    if (page.tape) {
        kurvo::DataStorage::Use(replayStore);
        if (auto it = page.tape->header.find("progress"); it != page.tape->header.end())
            kurvo::RestoreProgress(*it);
    }

    eng::WindowedRunOptions options = PageWindow(platform.Ads());
    PageReplay replay;
    if (page.tape)
        replay.Watch(*page.tape, static_cast<float>(cl.GetNumber("--replay-speed", 1.0, error).value_or(1.0)),
                     options);
    eng::WindowedRunner::Failure failure{};
    auto runner = eng::WindowedRunner::Create(engine, options, error, failure);
    if (!runner) {
        std::fprintf(stderr, "kurvo: %s\n", error.c_str());
        ShowNoWebGl();
        return 2;
    }
    if (replay.watch) replay.Show(engine, *runner, overlayDecides);
    kurvo::GameSession session(engine, false);
    kurvo::WebPageLife pageLife(engine);
    session.Start();
    return runner->Run();
}

// The game in a browser page: the same session as the desktop window, with the page's size,
// the browser's storage and the animation frame's loop. The page passes flags as arguments
// (from its address: ?trace, ?seed=S).
#include <emscripten.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "app/GameSession.h"
#include "app/RunTrace.h"
#include "app/web/WebPageLife.h"
#include "app/web/WebTraceProbe.h"
#include "engine/core/CommandLine.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/render/WindowedRunner.h"
#include "engine/services/PlatformServices.h"
#include "game/data/DataStorage.h"

// web/library_kurvo.js
extern "C" void kurvo_web_link_sdl_helpers();

int main(int argc, char** argv) {
    kurvo_web_link_sdl_helpers();
    eng::CommandLine cl;
    cl.Add("--trace", "FILE", "every event of the run as JSON lines (/dev/stdout: the browser's console)");
    cl.Add("--seed", "S", "seed of every random draw (default: a fresh one at each launch)");
    std::string error;
    if (!cl.Parse(argc, argv, error)) {
        std::fprintf(stderr, "kurvo: %s\n", error.c_str());
        return 2;
    }
    // A player's page draws a new lobby at each launch; ?seed=S repeats one.
    std::optional<uint64_t> seed = eng::Random::FreshSeed();
    if (cl.Has("--seed")) seed = cl.GetUnsigned("--seed", 1, error);
    if (!seed) {
        std::fprintf(stderr, "kurvo: %s\n", error.c_str());
        return 2;
    }

    // Everything below lives as long as the page: Run hands the loop to the browser and never returns.
    // Systems before the engine, which calls them until it is gone.
    kurvo::WebTraceProbe traceProbe;
    eng::Engine engine;
    engine.random.Seed(*seed);
    engine.headless = false;
    // The trace first, so that the seed is its first line.
    std::optional<kurvo::RunTrace> trace;
    if (cl.Has("--trace")) {
        trace.emplace(cl.Get("--trace"), nullptr);
        engine.AddSystem(traceProbe);
    }
    eng::Log::Engine(
        "app", "seed " + std::to_string(*seed) + " (?seed=" + std::to_string(*seed) + " repeats this run)");
    eng::PlatformServices::Options services;
    services.dataFolder = "/data";
    services.headless = false;
    services.ads.seed = *seed;
    eng::PlatformServices platform(engine, services);
    kurvo::DataStorage::Use(platform.Settings());

    eng::WindowedRunOptions options;
    options.window.width = EM_ASM_INT({ return window.innerWidth; });
    options.window.height = EM_ASM_INT({ return window.innerHeight; });
    // The browser paces frames by the display; the loop never sleeps.
    options.window.maxFps = 0;
    options.ads = &platform.Ads();
    eng::WindowedRunner::Failure failure{};
    auto runner = eng::WindowedRunner::Create(engine, options, error, failure);
    if (!runner) {
        std::fprintf(stderr, "kurvo: %s\n", error.c_str());
        EM_ASM({
            if (Module.kurvoNotice)
                Module.kurvoNotice("This browser cannot draw the game (WebGL 2 is needed).");
        });
        return 2;
    }
    kurvo::GameSession session(engine, false);
    kurvo::WebPageLife pageLife(engine);
    session.Start();
    return runner->Run();
}

// The kurvo executable: the game in a window, or headless runs of it.
#include <chrono>
#include <cstdio>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <optional>
#include <string>

#include "app/Bot.h"
#include "app/GameSession.h"
#include "app/HeadlessRunner.h"
#include "app/InputTape.h"
#include "app/StartupProbe.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/CommandLine.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/prefs/MemoryStore.h"
#include "engine/prefs/SqliteStore.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTestScene.h"
#include "engine/render/WindowedRunner.h"
#include "engine/services/PlatformServices.h"
#include "game/data/DataStorage.h"

namespace {

eng::CommandLine MakeFlags() {
    eng::CommandLine cl;
    cl.Add("--help", "", "print this text and exit");
    cl.Add("--headless", "", "run without a window or audio device");
    cl.Add("--frames", "N", "headless: stop after N frames (default 600)");
    cl.Add("--frame-time", "SECONDS",
           "fixed frame time (headless default 1/60); in the window every frame then advances the game by "
           "exactly "
           "this, whatever the machine's speed");
    cl.Add("--seed", "S", "seed of every random draw (default 1)");
    cl.Add("--data-dir", "DIR", "folder for settings and analytics (default $XDG_DATA_HOME/kurvo)");
    cl.Add("--window-size", "WxH", "window: size in screen coordinates (default 1280x720)");
    cl.Add("--fullscreen", "", "window: start fullscreen (F11 toggles)");
    cl.Add("--screenshot", "FILE", "window: write a PNG of the frame at --screenshot-at");
    cl.Add("--screenshot-at", "SECONDS", "window: game-clock time of the screenshot (default 0)");
    cl.Add("--quit-after", "SECONDS", "window: quit after this many seconds");
    cl.Add("--render-test", "", "window: show the renderer's test scene instead of the game");
    cl.Add("--matches", "N",
           "headless with --bot or --monkey: matches to play from Play to Retry (default 1)");
    cl.Add("--bot", "", "a bot plays: headless through the real screens, or in the window");
    cl.Add("--monkey", "", "headless: random presses, back keys, pauses and garage visits");
    cl.Add("--check-invariants", "",
           "headless: after every match check what must hold between matches; status 3 if any fails");
    cl.Add("--trace", "FILE", "headless: write every event of the run as JSON lines");
    cl.Add("--record", "FILE", "headless: write the seed, the flags and every frame's input");
    cl.Add("--replay", "FILE", "headless: play a recorded run again");
    cl.Add("--ads-latency", "SECONDS", "time until an ad load answers (default 1)");
    cl.Add("--ads-fill", "RATE", "chance 0..1 that an ad load fills (default 1)");
    cl.Add("--startup-probe", "",
           "print the wall-clock moments the splash and the main menu were first shown (one JSON line on "
           "stderr) and quit");
    cl.Add("--ads-viewer", "WHO",
           "who watches shown videos: watch (to the reward), close (early), click, lost (never ends), player "
           "(default: watch "
           "headless, player windowed)");
    return cl;
}

// "1280x720" -> width and height; false for anything else or a size outside 64..16384.
bool ParseWindowSize(const std::string& text, int& width, int& height) {
    int w = 0, h = 0;
    char x = 0, extra = 0;
    if (std::sscanf(text.c_str(), "%d%c%d%c", &w, &x, &h, &extra) != 3 || (x != 'x' && x != 'X'))
        return false;
    if (w < 64 || h < 64 || w > 16384 || h > 16384) return false;
    width = w;
    height = h;
    return true;
}

int RunWindowed(const eng::CommandLine& cl, eng::Engine& engine, eng::AdsSimulator& ads) {
    std::string error;
    eng::WindowedRunOptions options;
    if (cl.Has("--window-size") &&
        !ParseWindowSize(cl.Get("--window-size"), options.window.width, options.window.height)) {
        std::fprintf(stderr, "kurvo: --window-size wants WIDTHxHEIGHT, e.g. 1280x720 (got \"%s\")\n",
                     cl.Get("--window-size").c_str());
        return 2;
    }
    options.window.fullscreen = cl.Has("--fullscreen");
    options.screenshotPath = cl.Get("--screenshot");
    auto shotAt = cl.GetNumber("--screenshot-at", 0.0, error);
    auto quitAfter = cl.GetNumber("--quit-after", -1.0, error);
    if (!shotAt || !quitAfter || *shotAt < 0 || (cl.Has("--quit-after") && *quitAfter < 0)) {
        if (error.empty()) error = "--screenshot-at and --quit-after must not be negative";
        std::fprintf(stderr, "kurvo: %s\n", error.c_str());
        return 2;
    }
    if (cl.Has("--screenshot-at") && options.screenshotPath.empty()) {
        std::fprintf(stderr, "kurvo: --screenshot-at needs --screenshot FILE\n");
        return 2;
    }
    options.screenshotAt = *shotAt;
    options.quitAfter = *quitAfter;
    if (cl.Has("--frame-time"))
        options.fixedFrameTime = static_cast<float>(cl.GetNumber("--frame-time", 0.0, error).value_or(0.0));
    options.ads = &ads;

    eng::WindowedRunner::Failure failure{};
    auto runner = eng::WindowedRunner::Create(engine, options, error, failure);
    if (!runner) {
        if (failure == eng::WindowedRunner::Failure::NoDisplay)
            std::fprintf(stderr, "kurvo: %s; run with --headless to play without a window\n", error.c_str());
        else
            std::fprintf(stderr, "kurvo: %s\n", error.c_str());
        return 2;
    }
    kurvo::GameSession session(engine, false);
    // With --bot the bot's pointer replaces the player's; the window still reports its size.
    eng::InputSource* live = engine.GetInputSource();
    kurvo::BotInput botInput(live);
    kurvo::Bot bot(engine, kurvo::Bot::Style::Bot,
                   static_cast<uint64_t>(cl.GetInteger("--seed", 1, error).value_or(1)));
    bot.SetMatchLimit(1 << 30);
    if (cl.Has("--bot")) {
        botInput.scripted.beforePoll = [&](eng::ScriptedInput& in) { bot.Poll(in); };
        engine.SetInputSource(&botInput);
    }
    if (cl.Has("--render-test"))
        eng::BuildRenderTestScene(engine, runner->Render());
    else
        session.Start();
    const int status = runner->Run();
    if (engine.GetInputSource() == &botInput) engine.SetInputSource(live);
    return status;
}

// The viewer names of the command line; "close" is short for closing early.
bool ParseAdsViewer(const std::string& text, eng::AdsSimulator::Viewer& viewer) {
    return eng::AdsSimulator::ParseViewer(text == "close" ? "close-early" : text, viewer);
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "kurvo: %s\n", message.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
#if defined(__GLIBC__)
    // The audio clips are synthesized on short-lived threads at start-up; glibc would give each
    // its own heap arena and keep their freed scratch memory for the whole run (about 15 MB).
    // A fixed mmap threshold sends big scratch buffers (synthesis, scene parsing) back to the
    // system when freed, instead of letting the threshold grow and keeping them in the heap.
    mallopt(M_ARENA_MAX, 2);
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    eng::CommandLine cl = MakeFlags();
    std::string error;
    if (!cl.Parse(argc, argv, error)) {
        std::fprintf(stderr, "kurvo: %s\n\n%s", error.c_str(), cl.Usage("kurvo").c_str());
        return 2;
    }
    if (cl.Has("--help")) {
        std::printf("%s", cl.Usage("kurvo").c_str());
        return 0;
    }
    const bool headless = cl.Has("--headless");
    for (const char* flag :
         {"--matches", "--monkey", "--trace", "--record", "--replay", "--frames", "--check-invariants"})
        if (!headless && cl.Has(flag)) return Fail(std::string(flag) + " needs --headless");
    if (cl.Has("--bot") && cl.Has("--monkey")) return Fail("--bot and --monkey exclude each other");
    if (cl.Has("--replay") && (cl.Has("--bot") || cl.Has("--monkey") || cl.Has("--record")))
        return Fail("--replay plays a recorded run; it takes no --bot, --monkey or --record");

    kurvo::HeadlessOptions run;
    std::optional<kurvo::Tape> tape;
    if (cl.Has("--replay")) {
        tape = kurvo::ReadTape(cl.Get("--replay"), error);
        if (!tape) return Fail(error);
    }
    auto frames = cl.GetInteger("--frames", 600, error);
    auto frameTime = cl.GetNumber("--frame-time", 1.0 / 60.0, error);
    auto seed = cl.GetInteger("--seed", 1, error);
    auto matches = cl.GetInteger("--matches", 1, error);
    auto adsLatency = cl.GetNumber("--ads-latency", 1.0, error);
    auto adsFill = cl.GetNumber("--ads-fill", 1.0, error);
    if (!frames || !frameTime || !seed || !matches || !adsLatency || !adsFill) return Fail(error);
    if (*frameTime <= 0 || *frameTime > 0.1 || *frames < 0)
        return Fail("--frames must not be negative and --frame-time must be in (0, 0.1]");
    if (*matches < 1) return Fail("--matches must be 1 or more");
    if (*adsLatency < 0 || *adsFill < 0 || *adsFill > 1)
        return Fail("--ads-latency must be 0 or more and --ads-fill between 0 and 1");
    run.frames = static_cast<int>(*frames);
    run.frameTime = static_cast<float>(*frameTime);
    run.seed = static_cast<uint64_t>(*seed);
    run.matches = static_cast<int>(*matches);
    run.adsLatency = *adsLatency;
    run.adsFill = *adsFill;
    run.adsViewer = cl.Get("--ads-viewer");
    run.bot = cl.Has("--bot");
    run.monkey = cl.Has("--monkey");
    run.checkInvariants = cl.Has("--check-invariants");
    run.tracePath = cl.Get("--trace");
    run.recordPath = cl.Get("--record");
    if (tape) {
        // A replay runs with the recorded settings, whatever the command line says.
        const nlohmann::json& h = tape->header;
        run.seed = h.value("seed", run.seed);
        run.matches = h.value("matches", run.matches);
        run.frameTime = h.value("frameTime", run.frameTime);
        run.adsLatency = h.value("adsLatency", run.adsLatency);
        run.adsFill = h.value("adsFill", run.adsFill);
        run.adsViewer = h.value("adsViewer", run.adsViewer);
    }

    eng::PlatformServices::Options services;
    services.dataFolder = cl.Get("--data-dir");
    services.ads.latencySeconds = run.adsLatency;
    services.ads.fillRate = run.adsFill;
    services.ads.seed = run.seed;
    if (!run.adsViewer.empty() && !ParseAdsViewer(run.adsViewer, services.ads.viewer))
        return Fail("--ads-viewer must be watch, close, click, lost or player");
    // Nobody presses the overlay's close button while the bot plays in the window.
    if (run.adsViewer.empty() && run.bot && !headless) services.ads.viewer = eng::AdsSimulator::Viewer::Watch;

    // Declared before the engine, which calls its systems until it is gone.
    kurvo::StartupProbe startupProbe;
    eng::Engine engine;
    if (cl.Has("--startup-probe")) engine.AddSystem(startupProbe);
    engine.random.Seed(run.seed);
    engine.headless = headless;
    // Headless runs mix no sound: the game's clips are made only if something asks for samples.
    if (headless) eng::AudioClip::SetMaking(eng::AudioClip::Making::OnFirstUse);
    // Services after the engine, so they are gone before it.
    services.headless = engine.headless;
    eng::PlatformServices platform(engine, services);
    kurvo::DataStorage::Use(platform.Settings());
    if (!engine.headless) return RunWindowed(cl, engine, platform.Ads());

    // A replay starts from the stored progress it was recorded with, kept in memory so that the
    // player's own progress is left alone.
    eng::MemoryStore replayStore;
    if (tape) {
        kurvo::DataStorage::Use(replayStore);
        if (auto it = tape->header.find("progress"); it != tape->header.end()) kurvo::RestoreProgress(*it);
    }
    kurvo::GameSession session(engine, true);
    const int status = kurvo::RunHeadless(engine, run, tape ? &*tape : nullptr, [&] { session.Start(); });
    kurvo::DataStorage::Use(platform.Settings());
    return status;
}

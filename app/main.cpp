// The kurvo executable: the game in a window, or headless runs of it.
#include <chrono>
#include <cstdio>
#include <string>

#include "app/GameSession.h"
#include "engine/core/CommandLine.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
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
    cl.Add("--frame-time", "SECONDS", "headless: fixed frame time (default 1/60)");
    cl.Add("--seed", "S", "seed of every random draw (default 1)");
    cl.Add("--data-dir", "DIR", "folder for settings and analytics (default $XDG_DATA_HOME/kurvo)");
    cl.Add("--window-size", "WxH", "window: size in screen coordinates (default 1280x720)");
    cl.Add("--fullscreen", "", "window: start fullscreen (F11 toggles)");
    cl.Add("--screenshot", "FILE", "window: write a PNG of the frame at --screenshot-at");
    cl.Add("--screenshot-at", "SECONDS", "window: game-clock time of the screenshot (default 0)");
    cl.Add("--quit-after", "SECONDS", "window: quit after this many seconds");
    cl.Add("--render-test", "", "window: show the renderer's test scene instead of the game");
    cl.Add("--ad-latency", "SECONDS", "time until an ad load answers (default 1)");
    cl.Add("--ad-fill", "RATE", "chance 0..1 that an ad load fills (default 1)");
    cl.Add("--ad-viewer", "WHO",
           "who watches shown ads: player, watch, close-early, click (default: watch headless, player "
           "windowed)");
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
    if (cl.Has("--render-test"))
        eng::BuildRenderTestScene(engine, runner->Render());
    else
        session.Start();
    return runner->Run();
}

}  // namespace

int main(int argc, char** argv) {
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
    auto frames = cl.GetInteger("--frames", 600, error);
    auto frameTime = cl.GetNumber("--frame-time", 1.0 / 60.0, error);
    auto seed = cl.GetInteger("--seed", 1, error);
    if (!frames || !frameTime || !seed || *frameTime <= 0 || *frames < 0) {
        if (error.empty()) error = "--frames and --frame-time must be positive";
        std::fprintf(stderr, "kurvo: %s\n", error.c_str());
        return 2;
    }

    eng::PlatformServices::Options services;
    services.dataFolder = cl.Get("--data-dir");
    auto adLatency = cl.GetNumber("--ad-latency", services.ads.latencySeconds, error);
    auto adFill = cl.GetNumber("--ad-fill", services.ads.fillRate, error);
    if (!adLatency || !adFill || *adLatency < 0 || *adFill < 0 || *adFill > 1) {
        if (error.empty()) error = "--ad-latency must be 0 or more and --ad-fill between 0 and 1";
        std::fprintf(stderr, "kurvo: %s\n", error.c_str());
        return 2;
    }
    services.ads.latencySeconds = *adLatency;
    services.ads.fillRate = *adFill;
    services.ads.seed = static_cast<uint64_t>(*seed);
    if (cl.Has("--ad-viewer") &&
        !eng::AdsSimulator::ParseViewer(cl.Get("--ad-viewer"), services.ads.viewer)) {
        std::fprintf(stderr, "kurvo: --ad-viewer must be player, watch, close-early or click\n");
        return 2;
    }

    eng::Engine engine;
    engine.random.Seed(static_cast<uint64_t>(*seed));
    engine.headless = cl.Has("--headless");
    // Services after the engine, so they are gone before it.
    services.headless = engine.headless;
    eng::PlatformServices platform(engine, services);
    kurvo::DataStorage::Use(platform.Settings());
    if (!engine.headless) return RunWindowed(cl, engine, platform.Ads());
    kurvo::GameSession session(engine, true);
    session.Start();
    auto wallStart = std::chrono::steady_clock::now();
    int ran = engine.RunFrames(static_cast<int>(*frames), static_cast<float>(*frameTime));
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    std::printf("{\"frames\":%d,\"game_seconds\":%.3f,\"wall_seconds\":%.3f}\n", ran, engine.clock.time,
                wall);
    return 0;
}

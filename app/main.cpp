// The kurvo executable: the game in a window, or headless runs of it.
#include <chrono>
#include <cstdio>
#include <string>

#include "engine/core/CommandLine.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace {

eng::CommandLine MakeFlags() {
    eng::CommandLine cl;
    cl.Add("--help", "", "print this text and exit");
    cl.Add("--headless", "", "run without a window or audio device");
    cl.Add("--frames", "N", "headless: stop after N frames (default 600)");
    cl.Add("--frame-time", "SECONDS", "headless: fixed frame time (default 1/60)");
    cl.Add("--seed", "S", "seed of every random draw (default 1)");
    cl.Add("--data-dir", "DIR", "folder for settings and analytics (default $XDG_DATA_HOME/kurvo)");
    return cl;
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

    eng::Engine engine;
    engine.random.Seed(static_cast<uint64_t>(*seed));
    auto wallStart = std::chrono::steady_clock::now();
    int ran = engine.RunFrames(static_cast<int>(*frames), static_cast<float>(*frameTime));
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    std::printf("{\"frames\":%d,\"game_seconds\":%.3f,\"wall_seconds\":%.3f}\n", ran, engine.clock.time, wall);
    return 0;
}

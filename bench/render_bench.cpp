// Frames per second in a real window, in one run: an empty frame (clear and swap only), the
// floor frame (clear, one screen-covering triangle of the cheapest program, swap), the
// renderer's 14-car test scene (lit meshes, physics, trails, shadows, particles, a label and the
// interface), and a real 14-car match (round index 2) played by the bot through the game's
// screens. Needs a display; for the reference figures run it as
//   LP_NUM_THREADS=2 xvfb-run -s "-screen 0 1280x720x24" ./build/release/render_bench
// Each iteration is one frame, finished on the GPU, so items_per_second is frames
// per second.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/Bot.h"
#include "app/GameSession.h"
#include "engine/core/Engine.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/prefs/MemoryStore.h"
#include "engine/render/Bitmap.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTestScene.h"
#include "engine/render/Window.h"
#include "engine/services/PlatformServices.h"
#include "game/data/DataStorage.h"

namespace {

// Every figure is taken over the same number of frames, whatever the machine's speed: a fixed
// time would measure a different stretch of the match on a slower or busier machine.
constexpr int TIMED_FRAMES = 300;

// One window for the whole run: every benchmark draws into the same one.
eng::Window* OpenWindow(benchmark::State& state) {
    static std::unique_ptr<eng::Window> window;
    static std::string error;
    if (!window && error.empty()) {
        eng::WindowOptions o;
        o.vsync = false;
        o.maxFps = 0;
        o.resizable = false;
        // Another canvas size, as WxH (bench/run draws the phone page's canvas too).
        if (const char* size = std::getenv("KURVO_RENDER_BENCH_SIZE"))
            std::sscanf(size, "%dx%d", &o.width, &o.height);
        window = eng::Window::Create(o, error);
    }
    if (!window) state.SkipWithError(("no window: " + error).c_str());
    return window.get();
}

// After the timed frames: a few more with every part of the frame waiting for the GPU, so the
// counters say where the time goes, in ms per frame: ms_* wall clock, cpu_* CPU time of the
// whole process (the rasteriser's threads included). Not part of the timed figure.
void CountParts(benchmark::State& state, eng::Engine& engine, eng::RenderSystem& render,
                eng::Window& window) {
    using Time = eng::GlRenderer::PassTime;
    constexpr int FRAMES = 60;
    render.TimeParts(true);
    struct Part {
        const char* name;
        Time sum;
    };
    Part parts[] = {{"gather", {}},    {"opaque", {}},  {"sky", {}}, {"translucent", {}},
                    {"interface", {}}, {"present", {}}, {"rest", {}}};
    const auto add = [](Time& into, const Time& t) {
        into.wall += t.wall;
        into.cpu += t.cpu;
    };
    for (int i = 0; i < FRAMES; ++i) {
        const Time start = Time::Now();
        window.PollEvents();
        engine.Frame(1.0f / 60.0f);
        render.Renderer().Finish();
        const Time drawn = Time::Now();
        window.Present();
        const Time end = Time::Now();
        const auto& p = render.LastPartTimes();
        const auto& g = render.Renderer().LastPassTimes();
        const Time each[] = {p.gather, g.opaque, g.sky, g.translucent, p.interface, end.Since(drawn)};
        Time rest = end.Since(start);
        for (size_t k = 0; k < std::size(each); ++k) {
            add(parts[k].sum, each[k]);
            rest.wall -= each[k].wall;
            rest.cpu -= each[k].cpu;
        }
        add(parts[6].sum, rest);
    }
    render.TimeParts(false);
    for (const Part& part : parts) {
        state.counters[std::string("ms_") + part.name] = part.sum.wall / FRAMES;
        state.counters[std::string("cpu_") + part.name] = part.sum.cpu / FRAMES;
    }
}

// The window and a renderer for one benchmark; null (the benchmark skipped, with the reason) when
// either cannot be had.
std::unique_ptr<eng::RenderSystem> OpenRender(benchmark::State& state, eng::Window*& window) {
    window = OpenWindow(state);
    if (!window) return nullptr;
    std::string error;
    auto render = eng::RenderSystem::Create(*window, error);
    if (!render) state.SkipWithError(error.c_str());
    return render;
}

// Frames that are not timed: each drawn, finished and shown.
void Settle(eng::Engine& engine, eng::RenderSystem& render, eng::Window& window, int frames) {
    for (int i = 0; i < frames; ++i) {
        engine.Frame(1.0f / 60.0f);
        render.Renderer().Finish();
        window.Present();
    }
}

// The timed frames: `draw` makes one (false stops the benchmark, which it has skipped), then it is
// finished on the GPU and shown. Counts the process's CPU time per frame.
template <class Draw>
void TimeFrames(benchmark::State& state, eng::RenderSystem& render, eng::Window& window, Draw draw) {
    const double cpuStart = eng::GlRenderer::PassTime::Now().cpu;
    for (auto _ : state) {
        window.PollEvents();
        if (!draw()) return;
        render.Renderer().Finish();
        window.Present();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["process_cpu_ms"] =
        (eng::GlRenderer::PassTime::Now().cpu - cpuStart) / static_cast<double>(state.iterations());
}

void BM_EmptyFrame(benchmark::State& state) {
    eng::Window* window = nullptr;
    auto render = OpenRender(state, window);
    if (!render) return;
    TimeFrames(state, *render, *window, [&] {
        render->Renderer().Clear({0.2f, 0.3f, 0.5f, 1.0f}, window->DrawableSize());
        return true;
    });
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond)->Iterations(TIMED_FRAMES)->UseRealTime();

// The floor under any real frame: clear, one depth-tested triangle over the whole screen with a
// one-colour program, and the swap. What a match frame costs above this is the game's drawing.
void BM_FloorFrame(benchmark::State& state) {
    eng::Window* window = nullptr;
    auto render = OpenRender(state, window);
    if (!render) return;
    std::string error;
    TimeFrames(state, *render, *window, [&] {
        if (render->Renderer().DrawFloorFrame(window->DrawableSize(), error)) return true;
        state.SkipWithError(error.c_str());
        return false;
    });
}
BENCHMARK(BM_FloorFrame)->Unit(benchmark::kMillisecond)->Iterations(TIMED_FRAMES)->UseRealTime();

void BM_TestSceneFrame(benchmark::State& state) {
    eng::Window* window = nullptr;
    auto render = OpenRender(state, window);
    if (!render) return;
    eng::Engine engine;
    engine.headless = false;
    eng::ScriptedInput input;
    const glm::ivec2 size = window->DrawableSize();
    input.SetScreenSize(size.x, size.y);
    engine.SetInputSource(&input);
    eng::PhysicsSystem::Of(engine);
    engine.AddSystem(*render);
    eng::BuildRenderTestScene(engine, *render);
    Settle(engine, *render, *window, 60);  // meshes uploaded, shaders compiled, trails grown
    TimeFrames(state, *render, *window, [&] {
        engine.Frame(1.0f / 60.0f);
        return true;
    });
    state.counters["draw_items"] = static_cast<double>(render->LastFrame().items.size());
    engine.RemoveSystem(*render);
    engine.GetScene().Clear();
}
BENCHMARK(BM_TestSceneFrame)->Unit(benchmark::kMillisecond)->Iterations(TIMED_FRAMES)->UseRealTime();

void BM_MatchFrame(benchmark::State& state) {
    eng::Window* window = nullptr;
    auto render = OpenRender(state, window);
    if (!render) return;
    eng::Engine engine;
    engine.headless = false;
    eng::PlatformServices::Options services;
    services.dataFolder = "/tmp/kurvo-render-bench";
    services.headless = true;  // ads watched to the end, no device services
    eng::PlatformServices platform(engine, services);
    eng::MemoryStore progress;
    kurvo::DataStorage::Use(progress);
    kurvo::DataStorage::StoreCurrentRoundIndex(2);  // the round with 14 players
    eng::ScriptedInput input;
    const glm::ivec2 size = window->DrawableSize();
    input.SetScreenSize(size.x, size.y);
    kurvo::GameSession session(engine, true);
    kurvo::Bot bot(engine, kurvo::Bot::Style::Bot, 7);
    input.beforePoll = [&bot](eng::ScriptedInput& in) { bot.Poll(in); };
    engine.SetInputSource(&input);
    engine.AddSystem(*render);
    session.Start();
    // Into the match: splash, menu, Play, the lobby filling with 14 cars, the go.
    Settle(engine, *render, *window, 60 * 9);
    // The same frame of the same match every run (fixed frame time, seeded bot): to compare the
    // pictures of two builds, KURVO_RENDER_BENCH_PNG names a file for it.
    if (const char* png = std::getenv("KURVO_RENDER_BENCH_PNG")) {
        engine.Frame(1.0f / 60.0f);
        render->Renderer().Finish();
        std::string writeError;
        if (!eng::WritePng(png, render->Renderer().ReadPixels(size), writeError))
            state.SkipWithError(writeError.c_str());
        window->Present();
    }
    TimeFrames(state, *render, *window, [&] {
        engine.Frame(1.0f / 60.0f);
        return true;
    });
    const eng::RenderFrame& last = render->LastFrame();
    state.counters["draw_items"] = static_cast<double>(last.items.size());
    state.counters["ribbon_points"] = static_cast<double>(last.ribbonPoints.size());
    state.counters["sprites"] = static_cast<double>(last.sprites.size());
    CountParts(state, engine, *render, *window);
    engine.RemoveSystem(*render);
    engine.GetScene().Clear();
    kurvo::DataStorage::Detach();
}
BENCHMARK(BM_MatchFrame)->Unit(benchmark::kMillisecond)->Iterations(TIMED_FRAMES)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

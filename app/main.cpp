// The kurvo executable: the game in a window, or headless runs of it.
#include <chrono>
#include <new>
#include <system_error>

#include <unistd.h>
#include <cstdio>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <optional>
#include <string>
#include <vector>

#include "app/Bot.h"
#include "app/Flags.h"
#include "app/GameSession.h"
#include "app/HeadlessRunner.h"
#include "app/InputTape.h"
#include "app/ReplayPlayer.h"
#include "app/RunTrace.h"
#include "app/StartupProbe.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/CommandLine.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/input/SdlInput.h"
#include "engine/prefs/MemoryStore.h"
#include "engine/prefs/SqliteStore.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTestScene.h"
#include "engine/render/UiPainter.h"
#include "engine/render/WindowedRunner.h"
#include "engine/services/PlatformServices.h"
#include "game/data/DataStorage.h"

namespace {

int Fail(const std::string& message) {
    std::fprintf(stderr, "kurvo: %s\n", message.c_str());
    return 2;
}

// How a window run's input is wired: the overlay decides over ads only when the player is the
// viewer, as in the headless replay of what it records.
struct WindowPlay {
    const kurvo::HeadlessOptions& run;
    const kurvo::Tape* tape = nullptr;
    bool overlayDecides = true;
    std::vector<std::string> argv;
};

// The command line to run again with once the window has closed (a replay going back).
std::vector<std::string> relaunch;

// The window's options from the command line; the values were checked by CheckFlags.
eng::WindowedRunOptions WindowOptions(const eng::CommandLine& cl, eng::PlatformServices& platform,
                                      const kurvo::Tape* tape) {
    std::string error;
    eng::WindowedRunOptions options;
    if (cl.Has("--window-size")) {
        kurvo::ParseWindowSize(cl.Get("--window-size"), options.window.width, options.window.height);
    } else if (tape && tape->FrameCount() > 0) {
        // The screen the tape was recorded on, so that its pointer lands where it did.
        const kurvo::TapeFrame first = tape->At(0);
        options.window.width = first.screenWidth;
        options.window.height = first.screenHeight;
    }
    options.window.fullscreen = cl.Has("--fullscreen");
    // The player sees that this window's progress will be gone, not only the terminal.
    if (!platform.OwnsDataFolder())
        options.notice =
            "Another copy of the game is using this data folder: progress is not saved in this window";
    options.screenshotPath = cl.Get("--screenshot");
    options.screenshotAt = cl.GetNumber("--screenshot-at", 0.0, error).value_or(0.0);
    options.quitAfter = cl.GetNumber("--quit-after", -1.0, error).value_or(-1.0);
    if (cl.Has("--frame-time"))
        options.fixedFrameTime = static_cast<float>(cl.GetNumber("--frame-time", 0.0, error).value_or(0.0));
    options.ads = &platform.Ads();
    return options;
}

// A tape played in the window: its frames feed the scripted input, and the watching controls
// (speed, going back) are wired into the window.
struct TapeWatch {
    eng::ScriptedInput scripted;
    std::optional<kurvo::TapePlayer> player;
    std::optional<kurvo::ReplayPlayer> watch;

    void Start(const eng::CommandLine& cl, const kurvo::Tape& tape, eng::WindowedRunOptions& options) {
        std::string error;
        player.emplace(tape);
        scripted.beforePoll = [this](eng::ScriptedInput& in) { player->Poll(in); };
        kurvo::ReplayPlayer::Options watching;
        watching.speed = static_cast<float>(cl.GetNumber("--replay-speed", 1.0, error).value_or(1.0));
        watching.startFrame = cl.GetInteger("--replay-from", -1, error).value_or(-1);
        watch.emplace(tape, *player, watching);
        watch->Wire(options);
    }
};

// Going back in a replay: the same command line, run again up to the frame wanted.
void RelaunchFrom(const std::vector<std::string>& argv, const kurvo::ReplayPlayer& watch) {
    relaunch.assign(argv.begin(), argv.end());
    for (size_t i = 1; i + 1 < relaunch.size();)
        if (relaunch[i] == "--replay-from" || relaunch[i] == "--replay-speed")
            relaunch.erase(relaunch.begin() + static_cast<long>(i),
                           relaunch.begin() + static_cast<long>(i) + 2);
        else
            ++i;
    char speed[16];
    std::snprintf(speed, sizeof speed, "%g", watch.Speed());
    relaunch.insert(relaunch.end(),
                    {"--replay-from", std::to_string(*watch.RestartAt()), "--replay-speed", speed});
}

int WindowFailed(eng::WindowedRunner::Failure failure, const std::string& error) {
    if (failure == eng::WindowedRunner::Failure::NoDisplay)
        std::fprintf(stderr, "kurvo: %s; run with --headless to play without a window\n", error.c_str());
    else
        std::fprintf(stderr, "kurvo: %s\n", error.c_str());
    return 2;
}

int RunWindowed(const eng::CommandLine& cl, eng::Engine& engine, eng::PlatformServices& platform,
                const WindowPlay& play) {
    std::string error;
    eng::WindowedRunOptions options = WindowOptions(cl, platform, play.tape);
    TapeWatch tape;
    if (play.tape) tape.Start(cl, *play.tape, options);

    eng::WindowedRunner::Failure failure{};
    auto runner = eng::WindowedRunner::Create(engine, options, error, failure);
    if (!runner) return WindowFailed(failure, error);
    // Said once the window is there, before the game's first line: --seed plays this run again.
    eng::Log::Engine("app", "seed " + std::to_string(play.run.seed) + " (--seed repeats this run)");
    kurvo::GameSession session(engine, false);
    // With --bot the bot's pointer replaces the player's; the window still reports its size.
    kurvo::BotInput botInput(&runner->Input());
    kurvo::Bot bot(engine, kurvo::Bot::Style::Bot, play.run.seed);
    bot.SetMatchLimit(1 << 30);
    eng::InputSource* gameInput = &runner->Input();
    if (play.tape) {
        gameInput = &tape.scripted;
    } else if (play.run.bot) {
        botInput.scripted.beforePoll = [&](eng::ScriptedInput& in) { bot.Poll(in); };
        gameInput = &botInput;
    }
    kurvo::RecordingInput recorder(engine, *gameInput);
    kurvo::TapeWriter writer;
    if (!play.run.recordPath.empty()) {
        nlohmann::json header = kurvo::TapeHeader(play.run);
        header["window"] = true;
        if (!writer.Open(play.run.recordPath, header, error)) return Fail(error);
        recorder.writer = &writer;
        gameInput = &recorder;
    }
    if (play.overlayDecides && !play.run.bot)
        runner->SetGameInput(*gameInput);
    else
        engine.SetInputSource(gameInput);
    if (tape.watch) tape.watch->Show(runner->Render());
    kurvo::RunTrace trace(play.run.tracePath, {});
    if (!trace.Ok()) return Fail(trace.Error());
    trace.WriteLinesAtOnce();
    if (cl.Has("--render-test"))
        eng::BuildRenderTestScene(engine, runner->Render());
    else
        session.Start();
    int status = runner->Run();
    engine.SetInputSource(nullptr);
    const bool traceKept = trace.Close();
    const bool tapeKept = writer.Close();
    if (!traceKept || !tapeKept) status = Fail(!traceKept ? trace.Error() : writer.Error());
    if (tape.watch && tape.watch->RestartAt() && status == 0) RelaunchFrom(play.argv, *tape.watch);
    return status;
}

void TuneHeap() {
#if defined(__GLIBC__)
    // The audio clips are synthesized on short-lived threads at start-up; glibc would give each
    // its own heap arena and keep their freed scratch memory for the whole run (about 15 MB).
    // A fixed mmap threshold sends big scratch buffers (synthesis, scene parsing) back to the
    // system when freed, instead of letting the threshold grow and keeping them in the heap.
    mallopt(M_ARENA_MAX, 2);
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

// Reads and checks the command line; an exit status when the run ends here (a bad flag, --help).
std::optional<int> ReadFlags(eng::CommandLine& cl, int argc, char** argv) {
    std::string error;
    if (!cl.Parse(argc, argv, error)) {
        std::fprintf(stderr, "kurvo: %s\n\n%s", error.c_str(), cl.Usage("kurvo").c_str());
        return 2;
    }
    if (cl.Has("--help")) {
        std::printf("%s", cl.Usage("kurvo").c_str());
        return 0;
    }
    if (!kurvo::CheckFlags(cl, error)) return Fail(error);
    return std::nullopt;
}

// The run's settings from the flags; in range, as CheckFlags has seen every value.
kurvo::HeadlessOptions RunSettings(const eng::CommandLine& cl, bool headless) {
    std::string error;
    kurvo::HeadlessOptions run;
    run.frames = static_cast<int>(cl.GetInteger("--frames", 600, error).value_or(600));
    run.frameTime = static_cast<float>(cl.GetNumber("--frame-time", 1.0 / 60.0, error).value_or(1.0 / 60.0));
    run.seed = cl.GetUnsigned("--seed", 1, error).value_or(1);
    // A player's window draws a new lobby at each launch; headless runs keep their fixed default.
    if (!headless && !cl.Has("--seed") && !cl.Has("--replay")) run.seed = eng::Random::FreshSeed();
    run.matches = static_cast<int>(cl.GetInteger("--matches", 1, error).value_or(1));
    run.adsLatency = cl.GetNumber("--ads-latency", 1.0, error).value_or(1.0);
    run.adsFill = cl.GetNumber("--ads-fill", 1.0, error).value_or(1.0);
    run.adsViewer = cl.Get("--ads-viewer");
    run.bot = cl.Has("--bot");
    run.monkey = cl.Has("--monkey");
    run.checkInvariants = cl.Has("--check-invariants");
    run.tracePath = cl.Get("--trace");
    run.recordPath = cl.Get("--record");
    return run;
}

// The platform services' options for a run, and whether the player's overlay decides over ads.
struct Services {
    eng::PlatformServices::Options options;
    bool overlayDecides = false;
};

bool ReadServices(const eng::CommandLine& cl, bool headless, const kurvo::Tape* tape,
                  kurvo::HeadlessOptions& run, Services& out, std::string& error) {
    eng::PlatformServices::Options& services = out.options;
    services.dataFolder = cl.Get("--data-dir");
    services.ads.latencySeconds = run.adsLatency;
    services.ads.fillRate = run.adsFill;
    services.ads.seed = run.seed;
    if (!run.adsViewer.empty() && !kurvo::ParseAdsViewer(run.adsViewer, services.ads.viewer)) {
        error = "--ads-viewer must be watch, close, click, lost or player";
        return false;
    }
    using Viewer = eng::AdsSimulator::Viewer;
    // Nobody presses the overlay's close button while the bot plays in the window.
    if (run.adsViewer.empty() && run.bot && !headless) services.ads.viewer = Viewer::Watch;
    // The player watched a window run's ads through the overlay; a script watched a headless
    // run's. A tape plays back with the same viewer, and its ads run on the game clock as they were
    // recorded.
    const bool windowTape = tape && tape->FromWindow();
    if (tape && !windowTape && services.ads.viewer == Viewer::Player) services.ads.viewer = Viewer::Watch;
    out.overlayDecides = (windowTape || !tape) && services.ads.viewer == Viewer::Player;
    if (tape || !run.recordPath.empty()) services.ads.gameClock = true;
    if (headless && tape && out.overlayDecides) services.ads.headless = false;
    if (!headless && !run.recordPath.empty() && run.adsViewer.empty())
        run.adsViewer = services.ads.viewer == Viewer::Player ? "player" : "watch";
    return true;
}

int Main(int argc, char** argv) {
    TuneHeap();
    eng::CommandLine cl = kurvo::MakeFlags();
    if (std::optional<int> stop = ReadFlags(cl, argc, argv)) return *stop;
    const bool headless = cl.Has("--headless");

    std::string error;
    std::optional<kurvo::Tape> tape;
    if (cl.Has("--replay")) {
        tape = kurvo::ReadTape(cl.Get("--replay"), error);
        if (!tape) return Fail(error);
    }
    kurvo::HeadlessOptions run = RunSettings(cl, headless);
    if (tape) kurvo::UseTapeHeader(tape->header, run);
    Services services;
    if (!ReadServices(cl, headless, tape ? &*tape : nullptr, run, services, error)) return Fail(error);

    // Declared before the engine, which calls its systems until it is gone.
    kurvo::StartupProbe startupProbe;
    eng::Engine engine;
    if (cl.Has("--startup-probe")) engine.AddSystem(startupProbe);
    engine.random.Seed(run.seed);
    engine.headless = headless;
    // Headless runs mix no sound: the game's clips are made only if something asks for samples.
    if (headless) eng::AudioClip::SetMaking(eng::AudioClip::Making::OnFirstUse);
    // Services after the engine, so they are gone before it.
    services.options.headless = engine.headless;
    eng::PlatformServices platform(engine, services.options);
    kurvo::DataStorage::Use(platform.Settings());
    // A replay starts from the stored progress it was recorded with, kept in memory so that the
    // player's own progress is left alone.
    eng::MemoryStore replayStore;
    if (tape) {
        kurvo::DataStorage::Use(replayStore);
        if (auto it = tape->header.find("progress"); it != tape->header.end()) kurvo::RestoreProgress(*it);
    }
    int status = 0;
    if (!engine.headless) {
        status = RunWindowed(cl, engine, platform,
                             {run, tape ? &*tape : nullptr, services.overlayDecides, {argv, argv + argc}});
    } else {
        if (tape && services.overlayDecides) run.overlayAds = &platform.Ads();
        kurvo::GameSession session(engine, true);
        status = kurvo::RunHeadless(engine, run, tape ? &*tape : nullptr, [&] { session.Start(); });
        session.LeaveAssetsToProcessEnd();
    }
    kurvo::DataStorage::Use(platform.Settings());
    return status;
}

// Out of memory, wherever it happens (a huge input, a tight limit, any thread): one line and
// status 2 at once. Unwinding would run destructors that allocate again and end in an abort;
// the settings store commits every write, so nothing of the player's is lost by not unwinding.
[[noreturn]] void OutOfMemory() {
    static constexpr char MESSAGE[] = "kurvo: out of memory\n";
    (void)!write(STDERR_FILENO, MESSAGE, sizeof MESSAGE - 1);
    _exit(2);
}

}  // namespace

int main(int argc, char** argv) {
    std::set_new_handler(OutOfMemory);
    try {
        int status = Main(argc, argv);
        // A replay going back runs again from its first frame in this process, once everything
        // of the last run (window, engine, services) is gone.
        while (!relaunch.empty() && status == 0) {
            std::vector<std::string> words = std::move(relaunch);
            relaunch.clear();
            std::vector<char*> args;
            args.reserve(words.size() + 1);
            for (std::string& w : words) args.push_back(w.data());
            args.push_back(nullptr);
            status = Main(static_cast<int>(words.size()), args.data());
        }
        return status;
    } catch (const std::bad_alloc&) {
        OutOfMemory();  // an array size past any allocation, which never asks the handler
    } catch (const std::system_error& e) {
        // A thread that cannot start for want of memory.
        std::fprintf(stderr, "kurvo: out of memory (%s)\n", e.what());
        std::fflush(stderr);
        _exit(2);
    }
}

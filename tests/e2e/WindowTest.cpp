// Runs the real executable in a window under a virtual X server and judges its screenshots by
// pixel statistics of screen regions.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/render/Bitmap.h"
#include "tests/support/TempFolder.h"

namespace {

struct RunResult {
    int status = -1;
    std::string output;
};

RunResult RunCommand(const std::string& command) {
    RunResult r;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return r;
    std::array<char, 512> buf{};
    while (fgets(buf.data(), buf.size(), pipe)) r.output += buf.data();
    const int raw = pclose(pipe);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

bool HaveXvfbRun() {
    return RunCommand("command -v xvfb-run").status == 0;
}

struct RegionStats {
    double saturated = 0;  // fraction of strongly coloured pixels
    double bright = 0;     // fraction of near-white pixels
    double dark = 0;       // fraction of near-black pixels
    int hues = 0;          // distinct 30-degree hue buckets among the saturated pixels (each >= 0.2 %)
    double meanLuma = 0;
};

RegionStats Stats(const eng::Bitmap& img, int x0, int y0, int x1, int y1) {
    RegionStats s;
    std::array<int, 12> hueCount{};
    long n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++n) {
            const glm::u8vec4 p = img.At(x, y);
            const int r = p.r, g = p.g, b = p.b;
            const int mx = std::max({r, g, b}), mn = std::min({r, g, b});
            s.meanLuma += 0.3 * r + 0.59 * g + 0.11 * b;
            if (mn > 225) s.bright += 1;
            if (mx < 40) s.dark += 1;
            if (mx - mn > 90 && mx > 100) {
                s.saturated += 1;
                float h = 0;
                const float d = static_cast<float>(mx - mn);
                if (mx == r)
                    h = 60.0f * std::fmod((g - b) / d, 6.0f);
                else if (mx == g)
                    h = 60.0f * ((b - r) / d + 2.0f);
                else
                    h = 60.0f * ((r - g) / d + 4.0f);
                if (h < 0) h += 360.0f;
                hueCount[static_cast<size_t>(h / 30.0f) % 12]++;
            }
        }
    for (int c : hueCount) s.hues += c >= n * 0.002 ? 1 : 0;
    s.saturated /= static_cast<double>(n);
    s.bright /= static_cast<double>(n);
    s.dark /= static_cast<double>(n);
    s.meanLuma /= static_cast<double>(n);
    return s;
}

// Mesa's software renderer on 2 threads, no sound card. The display libraries (D-Bus, the GL
// drivers SDL loads and unloads) keep a few allocations to the end, which a sanitizer build
// would report as leaks of the windowed program; our own code's leaks are caught in-process.
const std::string WINDOW_ENV = "LP_NUM_THREADS=2 SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 ";

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveXvfbRun())
            GTEST_SKIP() << "xvfb-run is not installed (apt-get install xvfb xauth); window tests skipped";
        dir = std::filesystem::temp_directory_path() / ("kurvo-window-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
    // The executable in a 1280x720 virtual screen.
    // With `script`, `args` is a shell line run inside the virtual display after the
    // executable's path (so it can start helpers such as xdotool beside it).
    // `data` names the run's data folder under the test's folder.
    RunResult Windowed(const std::string& args, bool script = false, const std::string& data = "data") {
        // xvfb-run -a can hand two servers that start at once the same display number; the
        // loser finds no display. Try again a few times before calling that a failure.
        RunResult r;
        for (int attempt = 0; attempt < 3; ++attempt) {
            r = WindowedOnce(args, script, data);
            if (r.output.find("no display could be opened") == std::string::npos) break;
        }
        return r;
    }
    RunResult WindowedOnce(const std::string& args, bool script, const std::string& data) {
        if (script)
            return RunCommand(WINDOW_ENV + "xvfb-run -a -s \"-screen 0 1280x720x24\" bash -c '" +
                              std::string(KURVO_EXE) + " --data-dir " + (dir / data).string() + " " + args +
                              "'");
        return RunCommand(WINDOW_ENV + "xvfb-run -a -s \"-screen 0 1280x720x24\" " + std::string(KURVO_EXE) +
                          " --data-dir " + (dir / data).string() + " " + args);
    }
    std::filesystem::path dir;
};

TEST_F(WindowTest, TestSceneShowsLitCarsGroundAndInterface) {
    const std::string shot = (dir / "scene.png").string();
    const RunResult r =
        Windowed("--render-test --screenshot " + shot + " --screenshot-at 1 --quit-after 1.5");
    ASSERT_EQ(r.status, 0) << r.output;
    std::string error;
    const eng::Bitmap img = eng::ReadImage(shot, error);
    ASSERT_EQ(img.width, 1280) << error;
    ASSERT_EQ(img.height, 720);

    // Cars: bright, saturated and of several colours in the middle of the view.
    const RegionStats arena = Stats(img, 200, 150, 1080, 560);
    EXPECT_GT(arena.saturated, 0.05);
    EXPECT_GE(arena.hues, 4);
    // The ground is a calm mid-tone, neither black nor blown out.
    const RegionStats ground = Stats(img, 500, 380, 780, 470);
    EXPECT_GT(ground.meanLuma, 90);
    EXPECT_LT(ground.meanLuma, 235);
    EXPECT_LT(ground.dark, 0.05);
    // The kill counter top left: white text with its dark rim over the scene.
    const RegionStats hud = Stats(img, 20, 15, 200, 70);
    EXPECT_GT(hud.bright, 0.05);
    EXPECT_GT(hud.dark, 0.004);
    // The green Play button top right, with its white label.
    const RegionStats button = Stats(img, 940, 30, 1250, 110);
    EXPECT_GT(button.saturated, 0.6);
    EXPECT_GT(button.bright, 0.02);
    // No corner of the frame is left black: sky, fog or ground everywhere.
    EXPECT_LT(Stats(img, 0, 0, 1280, 10).dark, 0.01);
}

// The game itself: the bot presses Play, and just after the go (5.1 s into the run) the view
// shows the arena with the lobby's cars of different colours, all still in play whatever the
// seed made of the match, and the HUD's kill counter and pause button.
TEST_F(WindowTest, BotMatchShowsArenaCarsAndHud) {
    const std::string shot = (dir / "match.png").string();
    const RunResult r = Windowed("--bot --seed 1 --frame-time 0.0166667 --screenshot " + shot +
                                 " --screenshot-at 5.8 --quit-after 6.2");
    ASSERT_EQ(r.status, 0) << r.output;
    std::string error;
    const eng::Bitmap img = eng::ReadImage(shot, error);
    ASSERT_EQ(img.width, 1280) << error;

    const RegionStats arena = Stats(img, 240, 140, 1040, 600);
    EXPECT_GT(arena.meanLuma, 90) << "the arena's floor fills the middle of the view";
    EXPECT_GT(arena.saturated, 0.02);
    EXPECT_GE(arena.hues, 3) << "several cars of different colours";
    // Kill counter top left and pause button top right: dark panels with white marks on them.
    const RegionStats kills = Stats(img, 25, 25, 215, 90);
    EXPECT_LT(kills.meanLuma, 110) << kills.meanLuma;
    EXPECT_GT(kills.bright, 0.03);
    const RegionStats pause = Stats(img, 1175, 25, 1255, 105);
    EXPECT_LT(pause.meanLuma, 110) << pause.meanLuma;
    EXPECT_GT(pause.bright, 0.03);
}

// How far a frame is from a reference picture: the mean difference of all channels in levels
// (0..255), and the share of pixels with a channel more than `far` levels off.
struct FrameDifference {
    double meanLevels = 0;
    double farShare = 0;
};

FrameDifference Compare(const eng::Bitmap& a, const eng::Bitmap& b, int far) {
    FrameDifference d;
    long farPixels = 0;
    double sum = 0;
    for (size_t i = 0; i + 3 < a.rgba.size(); i += 4) {
        int worst = 0;
        for (size_t c = 0; c < 3; ++c) {
            const int diff = std::abs(a.rgba[i + c] - b.rgba[i + c]);
            sum += diff;
            worst = std::max(worst, diff);
        }
        if (worst > far) ++farPixels;
    }
    const double pixels = static_cast<double>(a.rgba.size()) / 4;
    d.meanLevels = sum / (pixels * 3);
    d.farShare = static_cast<double>(farPixels) / pixels;
    return d;
}

// A frame of a bot match, taken on the game clock, is the stored picture: the arena's ground,
// rim and track, the cars' parts and colours, their shadows and skid marks, the names over them
// and the HUD. Drawing it another way may move an edge pixel or round a level differently, no
// more. After a change meant to alter the picture, KURVO_UPDATE_REFERENCE_FRAMES=1 stores the new
// one (look at it first).
TEST_F(WindowTest, BotMatchFrameIsTheStoredPicture) {
    const std::string reference = std::string(KURVO_TEST_DATA) + "/frames/bot-match-seed1-7.5s.png";
    const std::string shot = (dir / "frame.png").string();
    const RunResult r = Windowed("--bot --seed 1 --frame-time 0.0166667 --screenshot " + shot +
                                 " --screenshot-at 7.5 --quit-after 7.7");
    ASSERT_EQ(r.status, 0) << r.output;
    if (std::getenv("KURVO_UPDATE_REFERENCE_FRAMES"))
        std::filesystem::copy_file(shot, reference, std::filesystem::copy_options::overwrite_existing);
    std::string error;
    const eng::Bitmap img = eng::ReadImage(shot, error);
    const eng::Bitmap ref = eng::ReadImage(reference, error);
    ASSERT_EQ(ref.width, 1280) << error;
    ASSERT_EQ(img.width, ref.width);
    ASSERT_EQ(img.height, ref.height);
    const FrameDifference d = Compare(img, ref, 16);
    EXPECT_LT(d.meanLevels, 0.1) << "the whole frame is lighter, darker or tinted";
    EXPECT_LT(d.farShare, 0.0005) << "some part of the frame looks different (kept as " << shot << ")";
    if (HasFailure()) dir.clear();  // keep the shot for a look
}

// How many pixels of the human car's body colour the view shows around the point the follow
// camera keeps the car on: the most common strong colour near that point, counted in a box the
// size of a grown car, so that rivals of other colours beside it do not count.
long HumanCarPixels(const eng::Bitmap& img) {
    const int cx = img.width / 2, cy = img.height * 52 / 100;
    std::array<int, 4096> counts{};  // 4 bits per channel
    auto bucket = [](glm::u8vec4 p) { return (p.r >> 4) << 8 | (p.g >> 4) << 4 | (p.b >> 4); };
    auto strong = [](glm::u8vec4 p) {
        const int mx = std::max({p.r, p.g, p.b}), mn = std::min({p.r, p.g, p.b});
        return mx - mn > 90 && mx > 100;
    };
    for (int y = cy - 50; y < cy + 50; ++y)
        for (int x = cx - 50; x < cx + 50; ++x)
            if (strong(img.At(x, y))) ++counts[static_cast<size_t>(bucket(img.At(x, y)))];
    const int body = static_cast<int>(std::max_element(counts.begin(), counts.end()) - counts.begin());
    if (counts[static_cast<size_t>(body)] == 0) return 0;
    const int red = (body >> 8 & 15) * 16 + 8, green = (body >> 4 & 15) * 16 + 8, blue = (body & 15) * 16 + 8;
    long n = 0;
    for (int y = cy - 160; y < cy + 160; ++y)
        for (int x = cx - 220; x < cx + 220; ++x) {
            const glm::u8vec4 p = img.At(x, y);
            if (std::abs(p.r - red) < 28 && std::abs(p.g - green) < 28 && std::abs(p.b - blue) < 28) ++n;
        }
    return n;
}

// The car brought back after the continue video is drawn at the size of a fresh car: a seed is
// shot at full size shortly after GO, and again once the new car has been back for a few seconds.
// The seed and the times come from headless runs, which the window plays frame for frame: the
// first seed whose run shows a fresh car and a car brought back that lives three seconds, each
// with no knock-out of its own in the way.
TEST_F(WindowTest, TheCarBroughtBackAfterTheVideoIsDrawnAtItsFullSize) {
    struct Run {
        double go = -1, respawn = -1, firstDeath = -1, respawnedDeath = 1e9;
        std::vector<double> kills;
        double Before() const { return go + 1.2; }
        double After() const { return respawn + 3.0; }
        bool Shows() const {
            const auto killBetween = [&](double a, double b) {
                return std::any_of(kills.begin(), kills.end(), [&](double k) { return k > a && k < b; });
            };
            return go > 0 && respawn > 0 && firstDeath > Before() && respawnedDeath > After() + 0.2 &&
                   !killBetween(go, Before()) && !killBetween(respawn, After());
        }
    };
    auto headlessRun = [&](const std::string& seed) {
        const std::string trace = (dir / ("trace" + seed + ".jsonl")).string();
        const RunResult headless = RunCommand(std::string(KURVO_EXE) + " --headless --bot --seed " + seed +
                                              " --ads-viewer watch --data-dir " +
                                              (dir / ("headless" + seed)).string() + " --trace " + trace);
        EXPECT_EQ(headless.status, 0) << headless.output;
        Run run;
        std::string human;
        std::ifstream in(trace);
        for (std::string line; std::getline(in, line);) {
            const auto e = nlohmann::json::parse(line, nullptr, false);
            if (e.is_discarded()) continue;
            const double t = e.value("t", 0.0);
            if (e.value("op", "") == "ActivateGameInstructionPanel" && !e.value("flag", true) && run.go < 0)
                run.go = t;
            if (e.value("kind", "") != "match") continue;
            const std::string event = e.value("event", "");
            if (event == "spawn" && e.value("human", false) && human.empty()) human = e.value("car", "");
            if (event == "respawn" && run.respawn < 0) run.respawn = t;
            if (event == "died" && e.value("car", "") == human)
                (run.respawn < 0 ? run.firstDeath : run.respawnedDeath) = t;
            if (event == "died" && e["by"].is_string() && e["by"] == human) run.kills.push_back(t);
        }
        return run;
    };
    std::string seed;
    Run found;
    for (int s = 1; s <= 60 && seed.empty(); ++s) {
        found = headlessRun(std::to_string(s));
        if (found.Shows()) seed = std::to_string(s);
    }
    ASSERT_FALSE(seed.empty())
        << "no seed of 1 to 60 shows a fresh car and a car brought back that lives three seconds";
    const double before = found.Before(), after = found.After();
    // The two runs at once; the quit time counts the video's seconds too, which the game clock does not.
    auto shoot = [&](const std::string& name, double at) {
        const std::string shot = (dir / (name + ".png")).string();
        std::ostringstream args;
        args << "--bot --seed " << seed << " --ads-viewer watch --frame-time 0.0166667 --screenshot " << shot
             << " --screenshot-at " << at << " --quit-after " << at + 10;
        return std::async(std::launch::async, [this, shot, args = args.str(), name] {
            const RunResult r = Windowed(args, false, name);
            std::string error;
            const eng::Bitmap img = eng::ReadImage(shot, error);
            return std::make_pair(r, img.width == 1280 ? HumanCarPixels(img) : -1L);
        });
    };
    auto freshRun = shoot("fresh", before);
    auto backRun = shoot("back", after);
    const auto [freshResult, fresh] = freshRun.get();
    const auto [backResult, back] = backRun.get();
    ASSERT_EQ(freshResult.status, 0) << freshResult.output;
    ASSERT_EQ(backResult.status, 0) << backResult.output;
    ASSERT_GT(fresh, 3000) << "the human's car is not where the camera keeps it";
    EXPECT_GT(back, fresh * 6 / 10) << "the car brought back is drawn smaller (" << back << " against "
                                    << fresh << " pixels)";
    EXPECT_LT(back, fresh * 16 / 10) << back << " against " << fresh << " pixels";
}

// Pixels that differ by more than a little in some channel, as a share of the picture (of its
// top `rows` rows when given).
double Changed(const eng::Bitmap& a, const eng::Bitmap& b, int rows = -1) {
    if (rows < 0 || rows > a.height) rows = a.height;
    long n = 0;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < a.width; ++x) {
            const glm::u8vec4 p = a.At(x, y), q = b.At(x, y);
            if (std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)}) > 24) ++n;
        }
    return static_cast<double>(n) / (static_cast<double>(a.width) * rows);
}

// A player's launch takes a fresh seed, so two launches fill different lobbies (other rivals,
// names and places); the seed is the log's first line, and --seed with it fills the same lobby.
TEST_F(WindowTest, EachLaunchFillsANewLobbyAndItsLoggedSeedRepeatsIt) {
    auto launch = [this](const std::string& name, const std::string& seedFlag) {
        const std::string shot = (dir / (name + ".png")).string();
        return std::async(std::launch::async, [this, shot, name, seedFlag] {
            RunResult r = Windowed(seedFlag + "--bot --frame-time 0.0166667 --screenshot " + shot +
                                       " --screenshot-at 3.4 --quit-after 4",
                                   false, name);
            std::string error;
            return std::make_pair(r, eng::ReadImage(shot, error));
        });
    };
    auto seedOf = [](const std::string& output) {
        const std::string tag = "[app] seed ";
        const size_t at = output.find(tag);
        return at == std::string::npos
                   ? std::string()
                   : output.substr(at + tag.size(), output.find(' ', at + tag.size()) - at - tag.size());
    };
    auto first = launch("first", "");
    auto second = launch("second", "");
    const auto [a, shotA] = first.get();
    const auto [b, shotB] = second.get();
    ASSERT_EQ(a.status, 0) << a.output;
    ASSERT_EQ(b.status, 0) << b.output;
    const std::string seed = seedOf(a.output);
    ASSERT_FALSE(seed.empty()) << "no seed in the log: " << a.output;
    // At the top of the log: only the window's own line about its graphics comes before it.
    std::istringstream lines(a.output);
    for (std::string line; std::getline(lines, line) && line.rfind("[app] seed ", 0) != 0;)
        EXPECT_EQ(line.rfind("[render] ", 0), 0u) << "the seed comes after " << line;
    EXPECT_NE(seed, seedOf(b.output));
    ASSERT_EQ(shotA.width, 1280);
    ASSERT_EQ(shotB.width, 1280);
    EXPECT_GT(Changed(shotA, shotB), 0.02) << "two launches filled the same lobby";

    const auto [c, shotC] = launch("again", "--seed " + seed + " ").get();
    ASSERT_EQ(c.status, 0) << c.output;
    EXPECT_EQ(seedOf(c.output), seed);
    ASSERT_EQ(shotC.width, 1280);
    EXPECT_LT(Changed(shotA, shotC), 0.002) << "--seed " << seed << " filled another lobby";
}

// A shell function for the scripts beside the game: `await PATTERN FILE` waits until the game has
// written a line matching PATTERN (a screen switch in its trace), at most a minute, and fails the
// script otherwise. `on SWITCH` is the pattern of a panel switched on, `opened` of the menu's
// first showing.
const std::string AWAIT =
    "await() { for i in $(seq 600); do grep -q \"$1\" \"$2\" 2>/dev/null && return 0; sleep 0.1; done; "
    "echo \"never saw $1\"; exit 9; }; "
    "opened() { echo \"\\\"name\\\":\\\"GameOpened\\\"\"; }; "
    "on() { echo "
    "\"\\\"flag\\\":true,\\\"frame\\\":[0-9]*,\\\"kind\\\":\\\"screen\\\",\\\"op\\\":\\\"$1\\\"\"; }; "
    // Until the tape has grown by 8 KB (some hundreds of frames) past its size now.
    "grown() { local n=$(( $(stat -c %s \"$1\") + 8192 )); for i in $(seq 600); do "
    "[ $(stat -c %s \"$1\") -ge $n ] && return 0; sleep 0.1; done; echo \"the tape stopped\"; exit 9; }; ";

// The game time and frame of the first trace line that switches `op` on.
std::pair<double, long long> SwitchedOn(const std::string& trace, const std::string& op) {
    std::ifstream in(trace);
    for (std::string line; std::getline(in, line);) {
        const auto e = nlohmann::json::parse(line, nullptr, false);
        if (!e.is_discarded() && e.value("op", "") == op && e.value("flag", false))
            return {e.value("t", 0.0), e.value("frame", 0LL)};
    }
    return {-1, -1};
}

// The unscaled game time at the end of `frames` frames of a tape: the sum of their steps.
double UnscaledTimeAt(const std::string& tape, long long frames) {
    std::ifstream in(tape);
    std::string line;
    std::getline(in, line);
    double step = nlohmann::json::parse(line).value("frameTime", 1.0 / 60.0), time = 0;
    for (long long f = 0; f < frames && std::getline(in, line); ++f) {
        const auto j = nlohmann::json::parse(line, nullptr, false);
        if (!j.is_discarded()) step = j.value("dt", step);
        time += step;
    }
    return time;
}

// Real clicks through X, each sent once the game's trace shows the screen it is meant for: Cars
// on the main menu opens the garage. The session's tape replays headless to the very same trace,
// and watched in the window at 8x too, where it shows the garage, whose orange Choose button fills
// the bottom right corner, at a game time taken from the trace.
TEST_F(WindowTest, AClickedSessionIsRecordedReplaysHeadlessToItsTraceAndShowsTheGarage) {
    if (RunCommand("command -v xdotool").status != 0) GTEST_SKIP() << "xdotool is not installed";
    const std::string tape = (dir / "garage.tape").string(), trace = (dir / "live.jsonl").string();
    // SDL turns the TERM signal into a quit, so the run ends as if the window were closed.
    const RunResult live =
        Windowed("--seed 1 --record " + tape + " --trace " + trace + " & game=$!; " + AWAIT +
                     "await \"$(opened)\" " + trace +
                     "; for i in $(seq 50); do xdotool mousemove 100 616 click 1; "
                     "grep -q \"$(on ActivateCarsPanel)\" " +
                     trace + " && break; sleep 0.2; done; await \"$(on ActivateCarsPanel)\" " + trace +
                     "; grown " + tape + "; kill -TERM $game; wait $game",
                 true);
    ASSERT_EQ(live.status, 0) << live.output;
    const auto [garageAt, garageFrame] = SwitchedOn(trace, "ActivateCarsPanel");
    ASSERT_GT(garageAt, 0) << "the garage never opened";

    const std::string replayed = (dir / "replayed.jsonl").string();
    const RunResult headless =
        RunCommand(std::string(KURVO_EXE) + " --headless --replay " + tape + " --data-dir " +
                   (dir / "headless").string() + " --trace " + replayed);
    ASSERT_EQ(headless.status, 0) << headless.output;
    EXPECT_TRUE(test::ReadFileBytes(trace) == test::ReadFileBytes(replayed))
        << "the headless replay's trace differs from the window's";

    // Watched at eight times the speed: the same frames at the same steps, only fewer drawn.
    const std::string shot = (dir / "garage.png").string(), watchedTrace = (dir / "watched.jsonl").string();
    std::ostringstream args;
    args << "--replay " << tape << " --replay-speed 8 --trace " << watchedTrace << " --screenshot " << shot
         << " --screenshot-at " << garageAt + 1.0;
    const RunResult watched = Windowed(args.str(), false, "watched");
    ASSERT_EQ(watched.status, 0) << watched.output;
    EXPECT_TRUE(test::ReadFileBytes(trace) == test::ReadFileBytes(watchedTrace))
        << "the trace of the replay watched at 8x differs from the recorded session's";
    std::string error;
    const eng::Bitmap img = eng::ReadImage(shot, error);
    ASSERT_EQ(img.width, 1280) << error;
    const RegionStats choose = Stats(img, 960, 610, 1240, 680);
    EXPECT_GT(choose.saturated, 0.6) << "the garage's Choose button";
}

// The pause dialog through real clicks, each once the trace shows its screen: Play on the menu,
// then the HUD's pause button once the match is on. Its card is opaque (no name tag of the world
// shows through) and each switch says ON in an orange badge. The dialog holds the game clock still,
// so the replay's shot is its last frame, a second of unscaled time after the dialog opened.
TEST_F(WindowTest, PauseDialogCoversTheWorldAndItsSwitchesSayOn) {
    if (RunCommand("command -v xdotool").status != 0) GTEST_SKIP() << "xdotool is not installed";
    const std::string tape = (dir / "pause.tape").string(), trace = (dir / "live.jsonl").string();
    const auto clickUntil = [&](const std::string& at, const std::string& op) {
        return "for i in $(seq 50); do xdotool mousemove " + at + " click 1; grep -q \"$(on " + op + ")\" " +
               trace + " && break; sleep 0.2; done; await \"$(on " + op + ")\" " + trace + "; ";
    };
    const RunResult live = Windowed(
        "--seed 1 --record " + tape + " --trace " + trace + " & game=$!; " + AWAIT + "await \"$(opened)\" " +
            trace + "; " + clickUntil("275 497", "ActivateGameInstructionPanel") +
            "await \"$(on ActivateGameHUDPanel)\" " + trace + "; " +
            clickUntil("1216 64", "ActivatePauseDialog") + "grown " + tape + "; kill -TERM $game; wait $game",
        true);
    ASSERT_EQ(live.status, 0) << live.output;
    const auto [pausedAt, pausedFrame] = SwitchedOn(trace, "ActivatePauseDialog");
    ASSERT_GT(pausedFrame, 0) << "the pause dialog never opened";

    const std::string shot = (dir / "pause.png").string();
    std::ostringstream args;
    args << "--replay " << tape << " --screenshot " << shot << " --screenshot-at 600 --quit-after "
         << UnscaledTimeAt(tape, pausedFrame) + 1.0;
    const RunResult watched = Windowed(args.str(), false, "watched");
    ASSERT_EQ(watched.status, 0) << watched.output;
    std::string error;
    const eng::Bitmap img = eng::ReadImage(shot, error);
    ASSERT_EQ(img.width, 1280) << error;
    const RegionStats card = Stats(img, 300, 480, 980, 500);  // between the switches and the buttons
    EXPECT_LT(card.meanLuma, 40) << "an opaque dark card";
    EXPECT_LT(card.saturated, 0.01);
    for (int y : {243, 336, 430}) {
        const RegionStats badge = Stats(img, 812, y - 25, 840, y + 25);  // left of the word
        EXPECT_GT(badge.saturated, 0.8) << "an orange ON badge at y " << y;
    }
}

// The frames of the match's events in a trace (deaths, shields, the hole, respawns, the outcome),
// each frame once.
std::vector<long long> EventFrames(const std::string& trace) {
    std::vector<long long> frames;
    std::ifstream in(trace);
    const std::set<std::string> kinds = {"died", "shield", "hole", "respawn", "won", "outcome"};
    for (std::string line; std::getline(in, line);) {
        const auto e = nlohmann::json::parse(line, nullptr, false);
        if (!e.is_discarded() && e.value("kind", "") == "match" && kinds.count(e.value("event", "")) &&
            (frames.empty() || frames.back() != e.value("frame", 0LL)))
            frames.push_back(e.value("frame", 0LL));
    }
    return frames;
}

// Shell functions that wait on what the replay's player says on stderr (in `said`): `paused N`
// until it has paused N times, `camera N` until it has said N times where the view is from,
// `shot 1` until the screenshot is written.
std::string Said(const std::string& said) {
    const auto until = [&](const char* name, const char* line) {
        return std::string(name) + "() { for i in $(seq 600); do [ $(grep -c \"" + line + "\" " + said +
               ") -ge $1 ] && return 0; sleep 0.1; done; echo \"never " + name + " $1 times\"; exit 9; }; ";
    };
    return until("paused", "paused at frame") + until("camera", "\\[replay\\] camera: ") +
           until("shot", "screenshot written");
}

// A headless bot's tape in the window: at 8x it gives the headless trace. The replay's player,
// driven by keys through X: paused at the start, N runs on to the frame of
// the match's next event (a death, a shield, the hole ...) and pauses on it, twice; B goes back to
// the first, by starting the run again; a click on the timeline runs on to the frame under it. Each
// key is sent once the player has said where it paused.
TEST_F(WindowTest, TheReplayPlayerJumpsToTheFramesOfTheMatchEventsAndBack) {
    if (RunCommand("command -v xdotool").status != 0) GTEST_SKIP() << "xdotool is not installed";
    const std::string tape = (dir / "bot.tape").string(), trace = (dir / "bot.jsonl").string();
    const RunResult recorded =
        RunCommand(std::string(KURVO_EXE) + " --headless --bot --seed 4 --data-dir " +
                   (dir / "headless").string() + " --record " + tape + " --trace " + trace);
    ASSERT_EQ(recorded.status, 0) << recorded.output;
    const std::vector<long long> eventFrames = EventFrames(trace);
    ASSERT_GE(eventFrames.size(), 2u) << "the bot's match has too few events";
    // Watched at 8x with nobody at the keys, it is the run that was recorded, ads and all.
    const std::string watchedTrace = (dir / "watched.jsonl").string();
    const RunResult fast =
        Windowed("--replay " + tape + " --replay-speed 8 --trace " + watchedTrace, false, "fast");
    ASSERT_EQ(fast.status, 0) << fast.output;
    EXPECT_TRUE(test::ReadFileBytes(trace) == test::ReadFileBytes(watchedTrace))
        << "the headless run's tape watched at 8x gives another trace";

    // A click on the timeline (16 px in from each side, 52 px above the bottom at 1280x720), past
    // the second event, where no mark is yet.
    long long frames = -1;
    {
        std::ifstream in(tape);
        for (std::string line; std::getline(in, line);) ++frames;
    }
    const long long clickFrame = (eventFrames[1] + frames) / 2;
    const int clickX =
        static_cast<int>(16 + 1248.0 * static_cast<double>(clickFrame) / static_cast<double>(frames));
    const std::string said = (dir / "player.err").string();
    const RunResult watched =
        Windowed("--replay " + tape + " --replay-from 0 2>" + said + " & game=$!; " + Said(said) +
                     "paused 1; xdotool search --sync --name Kurvo >/dev/null; xdotool key n; paused 2; "
                     "xdotool key n; "
                     "paused 3; xdotool key b; paused 4; xdotool mousemove " +
                     std::to_string(clickX) + " 668 click 1; paused 5; kill -TERM $game; wait $game",
                 true);
    ASSERT_EQ(watched.status, 0) << watched.output << test::ReadFileBytes(said);
    std::vector<long long> at;
    {
        std::ifstream in(said);
        for (std::string line; std::getline(in, line);) {
            long long frame = -1;
            if (std::sscanf(line.c_str(), "[replay] paused at frame %lld", &frame) == 1) at.push_back(frame);
        }
    }
    ASSERT_EQ(at.size(), 5u);
    const std::vector<long long> expected = {0, eventFrames[0], eventFrames[1], eventFrames[0]};
    EXPECT_EQ(std::vector<long long>(at.begin(), at.begin() + 4), expected);
    // A pixel of the timeline is a couple of frames.
    EXPECT_LE(std::abs(at[4] - clickFrame), frames / 1248 + 2) << "the click meant frame " << clickFrame;
}

// Watching from elsewhere changes nothing of the run: a headless bot's tape, watched in the window
// from each camera in turn (two cars by C, the game's by 0, the free one flown by a key, a drag and
// the wheel, a third car by its number), gives the headless trace byte for byte; and the view
// drawn is the camera's.
TEST_F(WindowTest, SwitchingTheReplayCameraLeavesTheRunAsItWas) {
    if (RunCommand("command -v xdotool").status != 0) GTEST_SKIP() << "xdotool is not installed";
    const std::string tape = (dir / "bot.tape").string(), trace = (dir / "bot.jsonl").string();
    const RunResult recorded =
        RunCommand(std::string(KURVO_EXE) + " --headless --bot --seed 4 --data-dir " +
                   (dir / "headless").string() + " --record " + tape + " --trace " + trace);
    ASSERT_EQ(recorded.status, 0) << recorded.output;
    const std::vector<long long> eventFrames = EventFrames(trace);
    ASSERT_FALSE(eventFrames.empty()) << "the bot's match has no events";
    const std::string said = (dir / "player.err").string(), watchedTrace = (dir / "watched.jsonl").string();
    // Paused in play, at the first event; each key once the player has said what the last did.
    const RunResult watched = Windowed(
        "--replay " + tape + " --replay-from " + std::to_string(eventFrames[0]) +
            " --replay-speed 8 --trace " + watchedTrace + " 2>" + said + " & game=$!; " + Said(said) +
            "paused 1; xdotool search --sync --name Kurvo >/dev/null; xdotool key c; camera 1; xdotool key "
            "c; "
            "camera 2; xdotool key 0; camera 3; xdotool keydown w; camera 4; xdotool keyup w key 0; camera "
            "5; "
            "xdotool mousemove 640 300 mousedown 1 mousemove 700 340 mousemove 760 380 mouseup 1; camera 6; "
            "xdotool click 4 click 5 key 3; camera 7; xdotool key space; wait $game",
        true);
    ASSERT_EQ(watched.status, 0) << watched.output << test::ReadFileBytes(said);
    const std::string lines = test::ReadFileBytes(said);
    for (const char* view : {"camera: following", "camera: game camera", "camera: free camera"})
        EXPECT_NE(lines.find(view), std::string::npos) << view << " never shown:\n" << lines;
    EXPECT_TRUE(test::ReadFileBytes(trace) == test::ReadFileBytes(watchedTrace))
        << "watched from other cameras, the tape gives another trace";

    // What is drawn is what the camera chosen sees: the frame after the pause, shot from the game's
    // camera and following a rival, differs above the bar in much of the picture.
    double pausedAt = -1;
    {
        std::ifstream in(trace);
        for (std::string line; pausedAt < 0 && std::getline(in, line);) {
            const auto e = nlohmann::json::parse(line, nullptr, false);
            if (!e.is_discarded() && e.value("frame", -1LL) == eventFrames[0]) pausedAt = e.value("t", -1.0);
        }
    }
    ASSERT_GT(pausedAt, 0);
    std::map<std::string, eng::Bitmap> shots;
    for (const char* key : {"0", "3"}) {
        const std::string shot = (dir / (std::string("view") + key + ".png")).string();
        const std::string err = (dir / (std::string("view") + key + ".err")).string();
        std::ostringstream args;
        args << "--replay " << tape << " --replay-from " << eventFrames[0] << " --screenshot " << shot
             << " --screenshot-at " << pausedAt + 0.005 << " 2>" << err << " & game=$!; " << Said(err)
             << "paused 1; xdotool search --sync --name Kurvo >/dev/null; xdotool key " << key
             << "; camera 1; xdotool key Right; shot 1; kill -TERM $game; wait $game";
        const RunResult r = Windowed(args.str(), true, std::string("shot") + key);
        ASSERT_EQ(r.status, 0) << r.output << test::ReadFileBytes(err);
        std::string error;
        shots[key] = eng::ReadImage(shot, error);
        ASSERT_EQ(shots[key].width, 1280) << error;
    }
    EXPECT_GT(Changed(shots["0"], shots["3"], 720 - 100), 0.2) << "following a rival draws the game's view";
}

TEST_F(WindowTest, SizeFlagSetsTheFrameSize) {
    const std::string shot = (dir / "small.png").string();
    const RunResult r =
        Windowed("--render-test --window-size 640x360 --screenshot " + shot + " --quit-after 0.5");
    ASSERT_EQ(r.status, 0) << r.output;
    std::string error;
    const eng::Bitmap img = eng::ReadImage(shot, error);
    EXPECT_EQ(img.width, 640) << error;
    EXPECT_EQ(img.height, 360);
}

// A second copy of the game on a data folder writes no progress; the player must see that in the
// window, not only in a terminal nobody looks at: a dark band with a line of amber text at the top.
TEST_F(WindowTest, ASecondCopyOnTheDataFolderSaysOnScreenThatProgressIsNotSaved) {
    auto amberAtTheTop = [&](const std::string& data, bool held) {
        std::filesystem::create_directories(dir / data);
        const int lock = ::open((dir / data / "kurvo.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        EXPECT_GE(lock, 0);
        if (held) {
            EXPECT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
        }
        const std::string shot = (dir / (data + ".png")).string();
        const RunResult r =
            Windowed("--frame-time 0.0166667 --screenshot " + shot + " --screenshot-at 2 --quit-after 2.5",
                     false, data);
        ::close(lock);
        EXPECT_EQ(r.status, 0) << r.output;
        std::string error;
        const eng::Bitmap img = eng::ReadImage(shot, error);
        EXPECT_EQ(img.width, 1280) << error;
        if (img.width != 1280) return 0.0;
        long amber = 0, n = 0;
        for (int y = 0; y < 50; ++y)
            for (int x = 400; x < 880; ++x, ++n) {
                const glm::u8vec4 p = img.At(x, y);
                if (p.r > 200 && p.g > 140 && p.g < 230 && p.b < 120) ++amber;
            }
        return static_cast<double>(amber) / static_cast<double>(n);
    };
    EXPECT_GT(amberAtTheTop("held", true), 0.01);
    EXPECT_LT(amberAtTheTop("free", false), 0.001);
}

TEST_F(WindowTest, BadFlagsAndNoDisplayFailWithOneLineAndStatusTwo) {
    struct Case {
        const char* name;
        std::string command;
        const char* mentions;
    } cases[] = {
        // Without XDG_RUNTIME_DIR the display libraries have a complaint of their own to print.
        {"no display",
         "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u XDG_RUNTIME_DIR " + std::string(KURVO_EXE),
         "--headless"},
        {"bad size", std::string(KURVO_EXE) + " --window-size 12xfoo", "--window-size"},
        {"shot time without file", std::string(KURVO_EXE) + " --screenshot-at 2", "--screenshot"},
    };
    for (const Case& c : cases) {
        const RunResult r = RunCommand(c.command);
        EXPECT_EQ(r.status, 2) << c.name << ": " << r.output;
        // One line of ours and nothing else.
        const std::string& line = r.output;
        EXPECT_EQ(line.rfind("kurvo: ", 0), 0u) << c.name << ": " << line;
        EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << c.name << ": " << line;
        EXPECT_NE(line.find(c.mentions), std::string::npos) << c.name << ": " << line;
    }
}

}  // namespace

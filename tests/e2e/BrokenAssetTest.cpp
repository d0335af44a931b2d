// The game on a copy of its content with one file broken: the run stops at once with status 2
// and the file's message, headless and in the window, instead of playing on an empty scene.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/render/Bitmap.h"
#include "tests/support/RunKurvo.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// The content folder copied into `dir`, with `file` cut in half (no longer JSON).
fs::path BrokenCopy(const test::TempFolder& dir, const std::string& file,
                    const std::function<void(const fs::path&)>& breakIt) {
    fs::path root = dir / "assets";
    fs::remove_all(root);
    fs::copy(KURVO_SOURCE_ASSETS, root, fs::copy_options::recursive);
    breakIt(root / file);
    return root;
}

void CutInHalf(const fs::path& file) {
    const std::string bytes = test::ReadFileBytes(file);
    test::WriteFileBytes(file, bytes.substr(0, bytes.size() / 2));
}

// Sets the value at `pointer` in the file to `text`, written as it stands.
std::function<void(const fs::path&)> SetText(const std::string& pointer, const std::string& text) {
    return [pointer, text](const fs::path& file) {
        nlohmann::json j = nlohmann::json::parse(test::ReadFileBytes(file));
        j[nlohmann::json::json_pointer(pointer)] = "@@value@@";
        std::string bytes = j.dump();
        bytes.replace(bytes.find("\"@@value@@\""), 11, text);
        test::WriteFileBytes(file, bytes);
    };
}

const std::string DEEP = std::string(100'000, '[') + std::string(100'000, ']');

// At most two minutes for a run that ends at its start: a hang fails the test instead of holding it.
std::string Bounded(const std::string& commandLine) {
    return "timeout -k 5 120 " + commandLine;
}

TEST(BrokenAsset, AFileThatDoesNotLoadStopsTheHeadlessRunAtOnceWithItsMessage) {
    struct Case {
        const char* file;
        std::function<void(const fs::path&)> breakIt;
        const char* mentions;
    } cases[] = {
        {"templates/gameplay/Round0.json", CutInHalf,
         "templates/gameplay/Round0.json: /: expected valid JSON"},
        {"scenes/Game.json", CutInHalf, "scenes/Game.json: /: expected valid JSON"},
        {"scenes/Splash.json", CutInHalf, "scenes/Splash.json: /: expected valid JSON"},
        {"materials/Env0Rock.json", CutInHalf, "materials/Env0Rock.json: /: expected valid JSON"},
        {"audio/Skid.json", CutInHalf, "audio/Skid.json: /: expected valid JSON"},
        // A template that names a clip it does not hold: the flash never ended and the game hung.
        {"screens/BlackFlash.json",
         [](const fs::path& file) {
             nlohmann::json flash = nlohmann::json::parse(test::ReadFileBytes(file));
             for (auto& component : flash["components"]) component.erase("clips");
             test::WriteFileBytes(file, flash.dump());
         },
         "screens/BlackFlash.json: /components/2: expected \"clip\" to name one of its \"clips\""},
        // The message quoted the value whole, and writing it out overflowed the stack.
        {"templates/cars/bodies/Car03.json", SetText("/components/0/size", DEEP),
         "templates/cars/bodies/Car03.json: /: expected valid JSON, nested more than 256 deep at line 1, "
         "column "},
        // A car body this large left the run stuck for its whole frame budget.
        {"templates/cars/bodies/Car03.json", SetText("/components/0/size", "[1e12, 1, 1]"),
         "templates/cars/bodies/Car03.json: /components/0/size: expected numbers from 0.001 to 5000"},
        {"scenes/Splash.json", SetText("/0/name", DEEP),
         "scenes/Splash.json: /: expected valid JSON, nested more than 256 deep"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        test::TempFolder dir;
        const fs::path assets = BrokenCopy(dir, c.file, c.breakIt);
        const test::KurvoRun run = test::RunShell(
            Bounded("env KURVO_ASSETS=" + assets.string() + " " + KURVO_EXE +
                    " --headless --bot --matches 1 --seed 3 --data-dir " + (dir / "data").string()),
            (dir / "err").string());
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_NE(run.err.find("kurvo: the game cannot go on: " + std::string(c.mentions)), std::string::npos)
            << run.err;
        EXPECT_EQ(run.out, "") << "no summary of a run that never played";
    }
}

// Cut in half, the window was black; nested deep, the window crashed writing its message.
TEST(BrokenAsset, InTheWindowTheMessageIsShownThenTheGameExitsWithStatusTwo) {
    if (test::RunShell("command -v xvfb-run", "/dev/null").status != 0)
        GTEST_SKIP() << "xvfb-run is not installed";
    const struct {
        const char* what;
        std::function<void(const fs::path&)> breakIt;
    } cases[] = {{"cut in half", CutInHalf}, {"nested deep", SetText("/color", DEEP)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempFolder dir;
        const fs::path assets = BrokenCopy(dir, "materials/Env0Rock.json", c.breakIt);
        const fs::path shot = dir / "shot.png";
        const test::KurvoRun run = test::RunShell(
            Bounded("env KURVO_ASSETS=" + assets.string() +
                    " LP_NUM_THREADS=2 SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 xvfb-run -a -f " +
                    (dir / "xauth").string() + " -s \"-screen 0 1280x720x24\" " + KURVO_EXE +
                    " --screenshot " + shot.string() + " --screenshot-at 2.5 --quit-after 4 --data-dir " +
                    (dir / "data").string()),
            (dir / "err").string());
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_NE(run.err.find("the game cannot go on: materials/Env0Rock.json: /: expected valid JSON"),
                  std::string::npos)
            << run.err;
        // The message is drawn: light text on a dark screen, not a black window.
        std::string error;
        const eng::Bitmap img = eng::ReadImage(shot.string(), error);
        ASSERT_EQ(img.width, 1280) << error;
        int light = 0, dark = 0;
        for (int y = 0; y < img.height; y += 2)
            for (int x = 0; x < img.width; x += 2) {
                const auto p = img.At(x, y);
                if (p.r > 200 && p.g > 200 && p.b > 200) ++light;
                if (p.r < 40 && p.g < 40 && p.b < 40) ++dark;
            }
        EXPECT_GT(light, 500) << "no text on the screen";
        EXPECT_GT(dark, img.width * img.height / 8) << "the failure screen is plain";
    }
}

}  // namespace

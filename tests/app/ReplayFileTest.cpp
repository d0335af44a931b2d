// Replay files the player passes in: a header or a frame with values of the wrong type or out of
// range, and lines or files past the reader's bounds, are refused with a message naming the line,
// before anything runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/RunKurvo.h"
#include "tests/support/TempFolder.h"

namespace {

TEST(ReplayFile, HostileHeadersAndFramesAreRefusedWithTheLineNamed) {
    test::TempFolder dir;
    const std::string header = R"({"format":"kurvo-replay","seed":3)";
    struct Case {
        const char* what;
        std::string text;
        std::string message;
    } cases[] = {
        // Found by the replay reader's fuzz target: these ended the program with an exception.
        {"format not a text",
         R"({"format":{"coins":10},"seed":3})"
         "\n{}\n",
         ":1: not a replay file"},
        {"matches not a number",
         header + R"(,"matches":"many"})"
                  "\n{}\n",
         ":1: the replay header's matches"},
        {"frame time out of range",
         header + R"(,"frameTime":-1})"
                  "\n{}\n",
         ":1: the replay header's frameTime"},
        // The header's settings pass the flags' own range checks.
        {"seed below 0",
         R"({"format":"kurvo-replay","seed":-1})"
         "\n{}\n",
         ":1: the replay header's seed is refused: --seed expects a whole number from 0"},
        {"frame time shorter than the flag takes",
         header + R"(,"frameTime":1e-6})"
                  "\n{}\n",
         ":1: the replay header's frameTime is refused: --frame-time must be between 0.0001 and 0.1"},
        {"ads latency longer than the flag takes",
         header + R"(,"adsLatency":1e9})"
                  "\n{}\n",
         ":1: the replay header's adsLatency is refused: --ads-latency must be between 0 and 86400"},
        {"matches past 32 bits",
         header + R"(,"matches":4294967297})"
                  "\n{}\n",
         ":1: the replay header's matches is refused: --matches must be between 1 and 2147483647"},
        {"a frame's step past the longest frame",
         header + "}\n{}\n" +
             R"({"dt":0.5})"
             "\n",
         ":3: a frame's values"},
        {"fill out of range",
         header + R"(,"adsFill":7})"
                  "\n{}\n",
         ":1: the replay header's adsFill"},
        {"viewer not a text",
         header + R"(,"adsViewer":1})"
                  "\n{}\n",
         ":1: the replay header's adsViewer"},
        {"coordinate past a float",
         header + "}\n{}\n" +
             R"({"h":1,"x":1e300})"
             "\n",
         ":3: a frame's values"},
        {"switch not a number",
         header + "}\n" +
             R"({"h":"yes"})"
             "\n",
         ":2: a frame's values"},
        // Progress the game can never have stored: each of these crashed or stalled the run.
        {"round index below 0",
         header + R"(,"progress":{"round":-2147483648}})"
                  "\n{}\n",
         ":1: the replay header's progress.round is out of range"},
        {"round index past the last round",
         header + R"(,"progress":{"round":3}})"
                  "\n{}\n",
         ":1: the replay header's progress.round is out of range"},
        {"round index past 32 bits",
         header + R"(,"progress":{"round":4294967296}})"
                  "\n{}\n",
         ":1: the replay header's progress.round is out of range"},
        {"level 0",
         header + R"(,"progress":{"level":0}})"
                  "\n{}\n",
         ":1: the replay header's progress.level is out of range"},
        {"level past the largest a level can hold",
         header + R"(,"progress":{"level":2147483648}})"
                  "\n{}\n",
         ":1: the replay header's progress.level is out of range"},
        {"car 16",
         header + R"(,"progress":{"carIndex":16}})"
                  "\n{}\n",
         ":1: the replay header's progress.carIndex is out of range"},
        {"colour -2",
         header + R"(,"progress":{"colorIndex":-2}})"
                  "\n{}\n",
         ":1: the replay header's progress.colorIndex is out of range"},
        {"negative coins",
         header + R"(,"progress":{"coins":-1}})"
                  "\n{}\n",
         ":1: the replay header's progress.coins is out of range"},
        {"wins past 32 bits",
         header + R"(,"progress":{"won":18446744073709551615}})"
                  "\n{}\n",
         ":1: the replay header's progress.won is out of range"},
        {"lock past 32 bits",
         header + R"(,"progress":{"locks":[1,1,4294967297]}})"
                  "\n{}\n",
         ":1: the replay header's progress.locks[2] is out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = (dir / "run.replay").string();
        test::WriteFileBytes(file, c.text);
        test::KurvoRun run = test::RunKurvo(
            "--headless --replay " + file + " --data-dir " + dir.Path().string(), (dir / "err").string());
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}

// The run under an address-space limit of `megabytes` (none in a sanitized build, whose shadow
// memory needs terabytes of address space).
test::KurvoRun RunLimited(int megabytes, const std::string& args, const std::string& errFile) {
    const std::string limit = test::SANITIZED ? "" : "ulimit -v " + std::to_string(megabytes * 1024) + "; ";
    return test::RunShell(limit + std::string(KURVO_EXE) + " " + args, errFile);
}

// What the old reader took 750 MB and more for, and aborted on: a line or a file past the bounds
// is refused before it is read whole, and a long tape takes memory in proportion to its size.
TEST(ReplayFile, LinesAndFilesPastTheBoundsAreRefusedCheaplyWithTheLineNamed) {
    test::TempFolder dir;
    const std::string header = R"({"format":"kurvo-replay","seed":3})"
                               "\n";
    const std::string idle = "{}\n";
    std::string idleTape = header;
    for (int i = 0; i < 10'000'000; ++i) idleTape += idle;
    std::string mixedTape = header;
    for (int i = 0; i < 2'000'000; ++i)
        mixedTape += R"({"b":1})"
                     "\n{}\n";
    const std::string bad = R"({"h":"x"})"
                            "\n";
    std::string brackets(10'000'000, '[');  // NOLINT(bugprone-string-constructor): that large on purpose
    struct Case {
        const char* what;
        std::string text;
        std::string message;
    } cases[] = {
        {"a 10 MB line of brackets", brackets + "\n", ":1: not a line of a replay file (longer than 64 KB)"},
        {"a short line nested deeply", header + std::string(60'000, '[') + "\n",
         ":2: not a line of a replay file (nested more than 8 deep"},
        {"30 MB of idle frames, then a bad one", idleTape + bad, ":10000002: a frame's values"},
        {"22 MB of frames that differ one from the next, then a bad one", mixedTape + bad,
         ":4000002: a frame's values"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = (dir / "run.replay").string();
        test::WriteFileBytes(file, c.text);
        // Reading comes before the game starts: the program itself and a few times the file.
        const int megabytes = 64 + 4 * static_cast<int>(c.text.size() >> 20);
        test::KurvoRun run =
            RunLimited(megabytes, "--headless --replay " + file + " --data-dir " + dir.Path().string(),
                       (dir / "err").string());
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_NE(run.err.find(file + c.message), std::string::npos) << run.err;
    }
    // A file larger than any recorded run is refused by its size, without reading it.
    const std::string huge = (dir / "huge.replay").string();
    test::WriteFileBytes(huge, header);
    std::filesystem::resize_file(huge, 200ull << 20);
    test::KurvoRun run = RunLimited(64, "--headless --replay " + huge + " --data-dir " + dir.Path().string(),
                                    (dir / "err").string());
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find(huge + ":1: the replay file is larger than 128 MB"), std::string::npos) << run.err;
}

}  // namespace

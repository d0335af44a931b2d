// Replay files the player passes in: a header or a frame with values of the wrong type or out of
// range is refused with a message naming the line, before anything runs.
#include <gtest/gtest.h>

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

}  // namespace

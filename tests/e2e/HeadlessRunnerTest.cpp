// Whole headless runs of the real executable: flags, replays, and (with the bot) matches.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/RunKurvo.h"
#include "tests/support/TempFolder.h"

namespace {

TEST(HeadlessRunner, BadFlagsAndFilesAreRefusedWithAMessageAndStatusTwo) {
    test::TempFolder dir;
    const std::string notReplay = (dir / "notes.txt").string();
    std::ofstream(notReplay) << "shopping list\n";
    const std::string emptyFile = (dir / "empty.txt").string();
    std::ofstream(emptyFile) << "";
    struct Case {
        std::string args;
        std::string message;
    } cases[] = {
        {"--headless --wheels 4", "--wheels"},
        {"--headless --matches 0 --bot", "--matches"},
        {"--headless --seed many", "--seed"},
        {"--headless --ads-fill 2", "--ads-fill"},
        {"--headless --ads-viewer someone", "--ads-viewer"},
        {"--headless --bot --monkey", "exclude"},
        {"--monkey", "needs --headless"},
        {"--headless --replay " + notReplay, "not a line of a replay file"},
        {"--headless --replay " + emptyFile, "not a replay file"},
        {"--headless --replay " + (dir / "missing").string(), "cannot read"},
        {"--headless --bot --trace " + (dir / "no/such/dir/t.jsonl").string(), "cannot write the trace"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        test::KurvoRun run =
            test::RunKurvo(c.args + " --data-dir " + dir.Path().string(), (dir / "err").string());
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("Segmentation"), std::string::npos);
    }
}

}  // namespace

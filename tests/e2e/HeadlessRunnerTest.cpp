// Whole headless runs of the real executable: flags, replays, and (with the bot) matches.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/prefs/SqliteStore.h"
#include "game/data/DataStorage.h"
#include "tests/support/RunKurvo.h"
#include "tests/support/TempFolder.h"

namespace {

// Runs the game executable through test::RunKurvo and judges it from outside: by its exit status,
// the text in err, the JSON summary in out and the trace file, which holds one JSON object per
// line. Two tests feed in tables of bad command lines and expect status 2 with a fitting message.
// The others play matches or a recorded tape, then check the summary, partly against totals that
// CountTrace works out from the trace, or compare whole traces with each other.
TEST(HeadlessRunner, BadFlagsAndFilesAreRefusedWithAMessageAndStatusTwo) {
    test::TempFolder dir;
    const std::string notReplay = (dir / "notes.txt").string();
    // The unnamed stream closes at the end of the statement, so the text is in the file before the
    // game opens it.
    std::ofstream(notReplay) << "shopping list\n";
    const std::string emptyFile = (dir / "empty.txt").string();
    // Writing nothing still creates the file, so this case gets past "cannot read" and is refused
    // for its content.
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

// A file that cannot be opened reads as an empty string, so callers that compare contents need
// their own check that there was something to read.
std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Values a flag cannot hold, an empty data folder, outputs that cannot be written and one file
// named twice: each ends the run at once with one line and status 2, before or instead of a
// record that would be wrong or missing.
TEST(HeadlessRunner, FlagValuesOutOfRangeAndOutputsThatCannotBeKeptEndWithOneLine) {
    test::TempFolder dir;
    const std::string data = " --data-dir " + dir.Path().string();
    const std::string same = (dir / "run.jsonl").string();
    std::filesystem::create_directories(dir / "sub");
    const std::string sameSpelledApart = (dir / "sub/../run.jsonl").string();
    std::ofstream(same) << "";
    std::filesystem::create_symlink(same, dir / "link.jsonl");
    std::filesystem::create_hard_link(same, dir / "hard.jsonl");
    struct Case {
        std::string args;
        std::string message;
    } cases[] = {
        {"--headless --frames 1 --matches 4294967297" + data, "--matches must be between 1 and 2147483647"},
        {"--headless --bot --matches 99999999999999999999" + data, "--matches must be between"},
        {"--headless --frames 2147483648" + data, "--frames must be between 0 and 2147483647"},
        {"--headless --frames -1" + data, "--frames must be between"},
        {"--headless --frame-time 1e-300" + data, "--frame-time must be between 0.0001 and 0.1"},
        {"--headless --frame-time 0.2" + data, "--frame-time must be between"},
        {"--headless --seed -1" + data, "--seed expects a whole number from 0"},
        {"--headless --seed 18446744073709551616" + data, "--seed expects a whole number from 0"},
        {"--headless --ads-latency 1e300" + data, "--ads-latency must be between 0 and 86400"},
        {"--window-size 99999999999x720" + data, "--window-size"},
        // A number has one spelling: no blank or plus sign before it, as none after it.
        {"--headless --frames ' 3'" + data, "--frames expects a whole number, got ' 3'"},
        {"--headless --frames +3" + data, "--frames expects a whole number, got '+3'"},
        {"--headless --frames '3 '" + data, "--frames expects a whole number, got '3 '"},
        {"--headless --frame-time ' 0.01'" + data, "--frame-time expects a number, got ' 0.01'"},
        {"--headless --ads-fill +1" + data, "--ads-fill expects a number, got '+1'"},
        {"--headless --seed ' 3'" + data, "--seed expects a whole number from 0"},
        // Flags that would be ignored without a word.
        {"--headless --window-size 640x360" + data, "--window-size is for the window"},
        {"--headless --screenshot x.png" + data, "--screenshot is for the window"},
        {"--headless --quit-after 3" + data, "--quit-after is for the window"},
        {"--headless --matches 3" + data, "--matches counts the matches of --bot or --monkey"},
        {"--headless --data-dir ''", "--data-dir needs a folder"},
        // A value with a line break in it is shown on the one line.
        {"--headless --frames \"$(printf '1\\n2')\"" + data, "--frames expects a whole number, got '1\\n2'"},
        {"--headless --frames 30 --trace /dev/full" + data, "cannot write the trace file /dev/full"},
        {"--headless --frames 30 --record /dev/full" + data, "cannot write the replay file /dev/full"},
        {"--headless --frames 3 --trace " + same + " --record " + same + data, "name the same file"},
        {"--headless --frames 3 --trace " + same + " --record " + sameSpelledApart + data,
         "name the same file"},
        {"--headless --frames 3 --trace " + same + " --record " + (dir / "link.jsonl").string() + data,
         "name the same file"},
        {"--headless --frames 3 --trace " + same + " --record " + (dir / "hard.jsonl").string() + data,
         "name the same file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const test::KurvoRun run = test::RunKurvo(c.args, (dir / "err").string());
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(run.err.rfind("kurvo: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    // Nothing was written over the file that was named twice.
    EXPECT_EQ(ReadAll(same), "");
}

// A data folder whose stored progress starts at the given round index, written through the
// game's own storage as a previous run would have.
void PrepareProgress(const std::filesystem::path& folder, int roundIndex) {
    // SQLite creates a missing database file but not the folder it goes in.
    std::filesystem::create_directories(folder);
    eng::SqliteStore store(folder / "settings.db");
    kurvo::DataStorage::Use(store);
    kurvo::DataStorage::StoreCurrentRoundIndex(roundIndex);
    // The store is a local object, so the static storage lets go of it before it is destroyed
    // here.
    kurvo::DataStorage::Detach();
}

struct Counts {
    int gameOvers = 0, wins = 0, continues = 0, videos = 0, kills = 0;
};

// Wins and kills come from the match outcome events, the other totals from analytics events. A
// line that is not JSON fails the test, but counting goes on with the next one.
Counts CountTrace(const std::string& trace) {
    Counts c;
    std::istringstream lines(trace);
    std::string line;
    while (std::getline(lines, line)) {
        // With exceptions turned off, a bad line comes back as a discarded value instead of
        // throwing.
        const auto e = nlohmann::json::parse(line, nullptr, false);
        if (e.is_discarded()) {
            ADD_FAILURE() << "not JSON: " << line;
            continue;
        }
        // A missing key reads as an empty string, which matches none of the conditions below.
        const std::string kind = e.value("kind", ""), name = e.value("name", ""),
                          event = e.value("event", "");
        if (kind == "analytics" && name == "GameOver") ++c.gameOvers;
        // The comma keeps both increments under the if. One GameContinue and one
        // WatchAdsCoinsReward thus give 1 continue and 2 videos.
        if (kind == "analytics" && name == "GameContinue") ++c.continues, ++c.videos;
        if (kind == "analytics" && name == "WatchAdsCoinsReward") ++c.videos;
        if (kind == "match" && event == "outcome") {
            c.wins += e.value("won", false) ? 1 : 0;
            c.kills += e.value("kills", 0);
        }
    }
    return c;
}

TEST(HeadlessRunner, TheBotPlaysThreeMatchesAtEveryRoundIndexAndTheSummaryAgreesWithTheTrace) {
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        test::TempFolder dir;
        // Must come before the run and use the folder passed as --data-dir, since the game reads
        // its progress from there.
        PrepareProgress(dir / "data", round);
        const auto trace = dir / "trace.jsonl";
        test::KurvoRun run =
            test::RunKurvo("--headless --bot --matches 3 --seed " + std::to_string(11 + round) +
                               " --data-dir " + (dir / "data").string() + " --trace " + trace.string(),
                           (dir / "err").string());
        ASSERT_EQ(run.status, 0) << run.err;
        // The whole of out has to be one JSON value; a stray log line in it would make the parse
        // fail.
        const auto summary = nlohmann::json::parse(run.out, nullptr, false);
        ASSERT_FALSE(summary.is_discarded()) << run.out;
        const Counts c = CountTrace(ReadAll(trace));
        EXPECT_EQ(summary["matches"], 3);
        EXPECT_EQ(c.gameOvers, 3);
        EXPECT_EQ(summary["wins"], c.wins);
        // There is no draw: with 2 wins in the trace the summary must report exactly 1 loss.
        EXPECT_EQ(summary["losses"], 3 - c.wins);
        EXPECT_EQ(summary["kills"], c.kills);
        EXPECT_EQ(summary["continues"], c.continues);
        EXPECT_EQ(summary["videos_watched"], c.videos);
        EXPECT_GT(summary["game_seconds"].get<double>(), 10.0);
        // Match play is a part of the run: after the go, before each outcome.
        EXPECT_GT(summary["match_game_seconds"].get<double>(), 3 * 5.0);
        // Leaves at least 5 seconds per match outside match play. In a run of 100 game seconds,
        // match play must lie above 15 and below 85.
        EXPECT_LT(summary["match_game_seconds"].get<double>(),
                  summary["game_seconds"].get<double>() - 3 * 5.0);
        // Wall time depends on the machine, so only the part is held against the whole.
        EXPECT_LE(summary["match_wall_seconds"].get<double>(), summary["wall_seconds"].get<double>());
    }
}

// The check's secrets ship in every build, so a forged value passes it; its range still holds.
TEST(HeadlessRunner, StoredProgressOutOfRangeReadsAsItsDefaultAndTheMatchPlaysThrough) {
    constexpr int MOST = std::numeric_limits<int>::max(), LEAST = std::numeric_limits<int>::min();
    struct Case {
        const char* key;
        void (*store)(int);
        int value;
    } cases[] = {
        {"CurrentRoundIndex", kurvo::DataStorage::StoreCurrentRoundIndex, 5},
        {"CurrentRoundIndex", kurvo::DataStorage::StoreCurrentRoundIndex, LEAST},
        {"CurrentRoundIndex", kurvo::DataStorage::StoreCurrentRoundIndex, MOST},
        {"PlayerCarIndex", kurvo::DataStorage::StorePlayerCarIndex, 99},
        {"PlayerCarColorIndex", kurvo::DataStorage::StorePlayerCarColorIndex, MOST},
        {"CurrentLevelNumber", kurvo::DataStorage::StoreCurrentLevelNumber, 0},
        {"CurrentLevelNumber", kurvo::DataStorage::StoreCurrentLevelNumber, LEAST},
        {"EarnedCoins", kurvo::DataStorage::StoreEarnedCoins, -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + std::to_string(c.value));
        test::TempFolder dir;
        {
            std::filesystem::create_directories(dir / "data");
            eng::SqliteStore store(dir / "data" / "settings.db");
            kurvo::DataStorage::Use(store);
            kurvo::DataStorage::StoreGameFirstRunStatus(0);
            c.store(c.value);
            kurvo::DataStorage::Detach();
        }
        test::KurvoRun run = test::RunKurvo(
            "--headless --bot --matches 1 --seed 4 --check-invariants --data-dir " + (dir / "data").string(),
            (dir / "err").string());
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.err.find("[data] stored " + std::string(c.key) + " " + std::to_string(c.value)),
                  std::string::npos)
            << run.err;
        const auto summary = nlohmann::json::parse(run.out, nullptr, false);
        ASSERT_FALSE(summary.is_discarded()) << run.out;
        EXPECT_EQ(summary["matches"], 1);
        EXPECT_GE(summary["coins"].get<int>(), 0);
    }
}

// Levels have no top: one an earlier build stored past its old cap, or the largest a level can
// be, is read as it is, and its match (rivals as strong as they get) plays to its end.
TEST(HeadlessRunner, AStoredLevelOfAnySizeIsReadAsItIsAndItsMatchPlaysThrough) {
    for (const int level : {501, 1000, std::numeric_limits<int>::max()}) {
        SCOPED_TRACE(level);
        test::TempFolder dir;
        {
            std::filesystem::create_directories(dir / "data");
            eng::SqliteStore store(dir / "data" / "settings.db");
            kurvo::DataStorage::Use(store);
            kurvo::DataStorage::StoreGameFirstRunStatus(0);
            kurvo::DataStorage::StoreCurrentRoundIndex(2);
            kurvo::DataStorage::StoreCurrentLevelNumber(level);
            kurvo::DataStorage::Detach();
        }
        test::KurvoRun run = test::RunKurvo(
            "--headless --bot --matches 2 --seed 4 --check-invariants --data-dir " + (dir / "data").string(),
            (dir / "err").string());
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err.find("[data] stored CurrentLevelNumber"), std::string::npos) << run.err;
        const auto summary = nlohmann::json::parse(run.out, nullptr, false);
        ASSERT_FALSE(summary.is_discarded()) << run.out;
        EXPECT_EQ(summary["matches"], 2);
        // The first win comes in the level's last round and raises the level, or keeps it at the
        // very top; never lower.
        const bool won = summary["wins"].get<int>() > 0;
        const int top = std::numeric_limits<int>::max();
        EXPECT_EQ(summary["level"].get<int>(), level == top ? top : level + (won ? 1 : 0));
    }
}

TEST(HeadlessRunner, TheSameSeedGivesTheSameTraceAndARecordedRunReplaysToIt) {
    test::TempFolder dir;
    // Each run gets a data folder of its own name, so none starts from progress saved by an
    // earlier one. The check is an EXPECT because an ASSERT cannot return from a lambda that
    // yields a string.
    auto runOnce = [&](const std::string& name, const std::string& args) {
        const auto trace = dir / (name + ".jsonl");
        test::KurvoRun run = test::RunKurvo(
            "--headless " + args + " --data-dir " + (dir / name).string() + " --trace " + trace.string(),
            (dir / (name + ".err")).string());
        EXPECT_EQ(run.status, 0) << name << ": " << run.err;
        return ReadAll(trace);
    };
    const std::string first =
        runOnce("first", "--bot --matches 2 --seed 5 --record " + (dir / "tape").string());
    // Runs without --record, so a match with the first trace also shows that recording does not
    // change play.
    const std::string second = runOnce("second", "--bot --matches 2 --seed 5");
    const std::string other = runOnce("other", "--bot --matches 2 --seed 6");
    // Neither the seed nor --bot is given here; the run has to come from the tape alone.
    const std::string replayed = runOnce("replayed", "--replay " + (dir / "tape").string());
    // Without this, traces that were all missing would read as empty and pass as equal.
    EXPECT_GT(first.size(), 1000u);
    // Compared inside EXPECT_TRUE so that a failure prints the short message, not two whole
    // traces.
    EXPECT_TRUE(first == second) << "two runs with seed 5 differ";
    EXPECT_FALSE(first == other) << "seeds 5 and 6 gave the same run";
    EXPECT_TRUE(first == replayed) << "the replay differs from the recorded run";
}

TEST(HeadlessRunner, TwentyMonkeyMatchesEndCleanly) {
    test::TempFolder dir;
    test::KurvoRun run =
        test::RunKurvo("--headless --monkey --matches 20 --seed 9 --data-dir " + (dir / "data").string(),
                       (dir / "err").string());
    ASSERT_EQ(run.status, 0) << run.err;
    const auto summary = nlohmann::json::parse(run.out, nullptr, false);
    ASSERT_FALSE(summary.is_discarded()) << run.out;
    EXPECT_EQ(summary["matches"], 20);
    // Has force only in a build with AddressSanitizer, whose reports carry its name.
    EXPECT_EQ(run.err.find("AddressSanitizer"), std::string::npos);
}

// A headless run never loads the window's libraries (SDL and what it brings in: display and
// sound servers, their codecs), whatever the player does; the window loads SDL when it starts,
// and one that cannot load it says so in one line with status 2.
TEST(HeadlessRunner, OnlyTheWindowLoadsTheWindowsLibraries) {
    test::TempFolder dir;
    std::filesystem::create_directories(dir / "broken");
    std::ofstream(dir / "broken/libSDL2-2.0.so.0") << "not a library";
    const std::string data = " --data-dir " + (dir / "data").string();
    struct Case {
        std::string env, args;
        int status;
        std::string message;  // on stderr, when not empty
    } cases[] = {
        {"LD_DEBUG=files", "--headless --bot --matches 1 --seed 2" + data, 0, ""},
        {"LD_DEBUG=files", "--headless --monkey --matches 1 --seed 3" + data, 0, ""},
        {"LD_LIBRARY_PATH=" + (dir / "broken").string(), "--quit-after 1" + data, 2,
         "SDL 2 (libSDL2-2.0.so.0) could not be loaded for the window"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.env + " " + c.args);
        test::KurvoRun run =
            test::RunShell("env " + c.env + " " + KURVO_EXE + " " + c.args, (dir / "err").string());
        EXPECT_EQ(run.status, c.status) << run.err;
        if (!c.message.empty()) {
            EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
            continue;
        }
        // LD_DEBUG names every file the run loads.
        ASSERT_NE(run.err.find("libBullet"), std::string::npos) << run.err;
        for (const char* library : {"libSDL2", "libX11", "libwayland", "libpulse", "libasound"})
            EXPECT_EQ(run.err.find(library), std::string::npos) << library << " was loaded";
    }
}

// Wherever memory runs out (loading the libraries, starting the ads worker, building the scene),
// the run ends with one line and status 2, never with an abort or a crash while unwinding.
TEST(HeadlessRunner, RunningOutOfMemoryAnywhereEndsWithOneLineAndStatusTwo) {
    if (test::SANITIZED) GTEST_SKIP() << "a sanitized build cannot run under an address-space limit";
    test::TempFolder dir;
    int outOfMemory = 0, played = 0;
    // From too little to load the program up to enough to play, in 2 MB steps (bounded).
    for (int megabytes = 16; megabytes <= 400 && played < 2; megabytes += 2) {
        SCOPED_TRACE(std::to_string(megabytes) + " MB");
        const test::KurvoRun run =
            test::RunShell("ulimit -v " + std::to_string(megabytes * 1024) + "; " + std::string(KURVO_EXE) +
                               " --headless --bot --frames 20 --data-dir " + (dir / "data").string(),
                           (dir / "err").string());
        if (run.status == 127) continue;  // the loader could not map the libraries: nothing of ours ran
        if (run.status == 0) {
            ++played;
            continue;
        }
        ++outOfMemory;
        EXPECT_EQ(run.status, 2) << run.err;
        // The game's own debug lines may come before it.
        const size_t line = run.err.find("kurvo: out of memory");
        EXPECT_NE(line, std::string::npos) << run.err;
        if (line != std::string::npos) {
            EXPECT_EQ(run.err.find('\n', line), run.err.size() - 1) << run.err;
        }
    }
    EXPECT_EQ(played, 2) << "the run never had enough memory to play";
    EXPECT_GT(outOfMemory, 3) << "too few limits fell between loading and playing";
}

}  // namespace

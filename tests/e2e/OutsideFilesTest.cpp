// Whole runs on files of the data folder and outputs that are not what they seem: a named pipe, a
// folder, a link, a folder held by another copy of the game. Each run ends one of three ways: it
// plays on and loses nothing; it stops with status 2 and one line naming the file; or it plays on
// in memory and says in one line that progress is not being written. Never a hang: every run is
// bounded by `timeout`, and a run that had to be stopped fails its case.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/prefs/SqliteStore.h"
#include "game/data/DataStorage.h"
#include "tests/support/PlayerFolder.h"
#include "tests/support/RunKurvo.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* PLAY = "--headless --bot --matches 2";
// Far beyond what two matches take on a busy machine; only a run that hangs gets there.
constexpr const char* BOUND = "timeout -k 10 120 ";
constexpr int STOPPED_BY_TIMEOUT = 124;

struct Progress {
    int coins = 0;
    int wins = 0;
    int level = 0;
    int round = 0;
    bool operator==(const Progress&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Progress& p) {
    return out << p.coins << " coins, " << p.wins << " wins, level " << p.level << " round " << p.round;
}

Progress StoredProgress(const fs::path& file) {
    eng::SqliteStore store(file);
    kurvo::DataStorage::Use(store);
    Progress p{kurvo::DataStorage::RetrieveEarnedCoins(), kurvo::DataStorage::RetrieveTotalGameWon(),
               kurvo::DataStorage::RetrieveCurrentLevelNumber(),
               kurvo::DataStorage::RetrieveCurrentRoundIndex()};
    kurvo::DataStorage::Detach();
    return p;
}

// The engine's tagged lines ("[prefs] ...", "[analytics] ...", "[services] ...") and the program's own.
std::vector<std::string> MessageLines(const std::string& err) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < err.size()) {
        const size_t end = err.find('\n', at);
        const std::string line = err.substr(at, end == std::string::npos ? std::string::npos : end - at);
        for (const char* tag : {"[prefs]", "[analytics]", "[services]", "kurvo:"})
            if (line.rfind(tag, 0) == 0) lines.push_back(line);
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return lines;
}

void MakePipe(const fs::path& path) {
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0) << path;
}

enum class Outcome {
    PlaysOnNothingLost,  // status 0, the progress of the run is stored
    Status2NamingFile,   // status 2 with one line naming the file
    InMemoryNotWritten,  // status 0, one line saying progress is not being written; the save is untouched
};

TEST(OutsideFiles, EachFileThatIsNotWhatItSeemsEndsOneOfThreeWays) {
    test::TempFolder dir;
    // The first seed whose run wins something it has to store.
    std::string play;
    Progress earned;
    for (int seed = 1; seed <= 20 && earned.wins == 0; ++seed) {
        play = PLAY + (" --seed " + std::to_string(seed));
        fs::remove_all(dir / "baseline");
        test::StoreProgress(dir / "baseline");
        const test::KurvoRun baseline = test::RunShell(
            BOUND + std::string(KURVO_EXE) + " " + play + " --data-dir " + (dir / "baseline").string(),
            (dir / "err").string());
        ASSERT_EQ(baseline.status, 0) << baseline.err;
        ASSERT_TRUE(MessageLines(baseline.err).empty()) << baseline.err;
        earned = StoredProgress(dir / "baseline" / "settings.db");
    }
    ASSERT_GT(earned.wins, 0) << "no seed of 1 to 20 wins in 2 matches";

    int lockFd = -1;
    struct Case {
        const char* name;
        std::function<void(const fs::path& data)> prepare;
        std::string args;  // after the play flags unless it starts with --headless; "@" is the test's folder,
                           // here and in `named`
        Outcome outcome;
        std::string named;  // what the one line names, "" when the run says nothing
        std::function<void(const fs::path& data)> clear = [](const fs::path&) {};
    } cases[] = {
        {"settings.db is a named pipe",
         [](const fs::path& d) { fs::remove(d / "settings.db"), MakePipe(d / "settings.db"); }, "",
         Outcome::InMemoryNotWritten, "settings.db"},
        {"settings.db is a folder",
         [](const fs::path& d) { fs::remove(d / "settings.db"), fs::create_directory(d / "settings.db"); },
         "", Outcome::InMemoryNotWritten, "settings.db"},
        {"analytics.jsonl is a named pipe", [](const fs::path& d) { MakePipe(d / "analytics.jsonl"); }, "",
         Outcome::PlaysOnNothingLost, "analytics.jsonl"},
        {"a folder where the log should be",
         [](const fs::path& d) { fs::create_directory(d / "settings.db-wal"); }, "",
         Outcome::PlaysOnNothingLost, "settings.db-wal",
         [](const fs::path& d) { fs::remove(d / "settings.db-wal"); }},
        {"a named pipe where the log's shared memory should be",
         [](const fs::path& d) { MakePipe(d / "settings.db-shm"); }, "", Outcome::PlaysOnNothingLost,
         "settings.db-shm", [](const fs::path& d) { fs::remove(d / "settings.db-shm"); }},
        {"a named pipe where the rollback journal should be",
         [](const fs::path& d) { MakePipe(d / "settings.db-journal"); }, "", Outcome::PlaysOnNothingLost,
         "settings.db-journal", [](const fs::path& d) { fs::remove(d / "settings.db-journal"); }},
        {"settings.db is a link to a save in another folder",
         [&](const fs::path& d) {
             fs::remove_all(dir / "synced");
             fs::create_directories(dir / "synced");
             fs::rename(d / "settings.db", dir / "synced" / "kurvo.db");
             fs::create_symlink(dir / "synced" / "kurvo.db", d / "settings.db");
         },
         "", Outcome::PlaysOnNothingLost, ""},
        {"analytics.jsonl is a link to a file in another folder",
         [&](const fs::path& d) {
             test::WriteFileBytes(dir / "events.jsonl", "");
             fs::create_symlink(dir / "events.jsonl", d / "analytics.jsonl");
         },
         "", Outcome::PlaysOnNothingLost, ""},
        {"another copy of the game holds the folder",
         [&](const fs::path& d) {
             lockFd = open((d / "kurvo.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
             ASSERT_GE(lockFd, 0);
             ASSERT_EQ(flock(lockFd, LOCK_EX | LOCK_NB), 0);
         },
         "", Outcome::InMemoryNotWritten, "in use by another copy",
         [&](const fs::path&) {
             close(lockFd);
             lockFd = -1;
         }},
        {"the trace is a named pipe", [&](const fs::path&) { MakePipe(dir / "trace"); }, "--trace @/trace",
         Outcome::Status2NamingFile, "@/trace"},
        {"the record is a folder", [&](const fs::path&) { fs::create_directory(dir / "record"); },
         "--record @/record", Outcome::Status2NamingFile, "@/record"},
        {"the replay is a named pipe", [&](const fs::path&) { MakePipe(dir / "replay"); },
         "--headless --replay @/replay", Outcome::Status2NamingFile, "@/replay"},
        {"the trace goes to /dev/null", [](const fs::path&) {}, "--trace /dev/null",
         Outcome::PlaysOnNothingLost, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path data = dir / "data";
        fs::remove_all(data);
        for (const char* scratch : {"trace", "record", "replay"}) fs::remove_all(dir / scratch);
        test::StoreProgress(data);
        c.prepare(data);
        const fs::path save = fs::is_symlink(data / "settings.db") ? fs::read_symlink(data / "settings.db")
                                                                   : data / "settings.db";
        const std::string before = fs::is_regular_file(save) ? test::ReadFileBytes(save) : "";
        auto placed = [&](std::string text) {
            if (const size_t at = text.find('@'); at != std::string::npos)
                text.replace(at, 1, dir.Path().string());
            return text;
        };
        const std::string args =
            c.args.rfind("--headless", 0) == 0 ? placed(c.args) : play + " " + placed(c.args);
        const test::KurvoRun run =
            test::RunShell(BOUND + std::string(KURVO_EXE) + " " + args + " --data-dir " + data.string(),
                           (dir / "err").string());
        c.clear(data);
        if (run.status == STOPPED_BY_TIMEOUT) {
            ADD_FAILURE() << "the run hung";
            continue;
        }
        const std::vector<std::string> lines = MessageLines(run.err);
        if (c.named.empty()) {
            EXPECT_TRUE(lines.empty()) << run.err;
        } else {
            EXPECT_EQ(lines.size(), 1u) << run.err;
            if (lines.empty()) continue;
            EXPECT_NE(lines[0].find(placed(c.named)), std::string::npos) << lines[0];
        }
        switch (c.outcome) {
            case Outcome::PlaysOnNothingLost:
                EXPECT_EQ(run.status, 0) << run.err;
                EXPECT_EQ(StoredProgress(data / "settings.db"), earned);
                break;
            case Outcome::Status2NamingFile:
                EXPECT_EQ(run.status, 2) << run.err;
                break;
            case Outcome::InMemoryNotWritten:
                EXPECT_EQ(run.status, 0) << run.err;
                EXPECT_NE(lines[0].find("not being written"), std::string::npos) << lines[0];
                if (!before.empty()) {
                    EXPECT_EQ(test::ReadFileBytes(save), before) << "the save is left as it was";
                } else {
                    EXPECT_FALSE(fs::is_regular_file(save)) << "what stands there is left as it was";
                }
                break;
        }
        for (const auto& entry : fs::directory_iterator(data))
            EXPECT_EQ(entry.path().filename().string().find(".damaged-"), std::string::npos) << entry.path();
        if (std::string(c.name).find("analytics.jsonl is a link") == 0) {
            EXPECT_FALSE(test::ReadFileBytes(dir / "events.jsonl").empty()) << "events land behind the link";
        }
    }
}

}  // namespace

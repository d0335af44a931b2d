// Whole runs on a settings file that cannot be written: the run keeps what it earns in memory,
// plays exactly as it would on a writable file, says so in a line, and never moves the file aside.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/prefs/SqliteStore.h"
#include "game/data/DataStorage.h"
#include "tests/support/PlayerFolder.h"
#include "tests/support/RunKurvo.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// The summary without its wall-clock figures.
nlohmann::json Summary(const test::KurvoRun& run) {
    // With exceptions off, output that is not JSON gives a discarded value instead of a throw; it
    // is no object, so the next line hands it back as it is.
    nlohmann::json summary = nlohmann::json::parse(run.out, nullptr, false);
    if (!summary.is_object()) return summary;
    nlohmann::json played = nlohmann::json::object();
    // The key is matched by a part of its name, so "wall_seconds" and "match_wall_seconds" both
    // drop out. They differ between two runs of one seed and would spoil the comparison of whole
    // summaries.
    for (const auto& [key, value] : summary.items())
        if (key.find("wall_seconds") == std::string::npos) played[key] = value;
    return played;
}

// Cuts out the text from each "[prefs]" mark to the end of its line. On a last line without a line
// break the count passed to substr is huge, and substr stops at the end of the text.
std::vector<std::string> PrefsLines(const std::string& err) {
    std::vector<std::string> lines;
    size_t at = 0;
    while ((at = err.find("[prefs]", at)) != std::string::npos) {
        lines.push_back(err.substr(at, err.find('\n', at) - at));
        // Steps over the 7 characters of "[prefs]"; without this the search would find the same
        // mark for ever.
        at += 7;
    }
    return lines;
}

// Root may write anything; a read-only file only holds for another user.
std::string AsUserWhoCannotWrite() {
    return geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
}

// SQLite records WAL mode in the database file itself, so leaving it here still holds for the run
// that opens the file later. A failed ASSERT returns from this helper only, not from the test that
// called it.
void ToRollbackJournal(const fs::path& file) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

TEST(FailingStorage, AFileThatTakesNoWritesLosesNothingOfTheRunAndIsNeverMovedAside) {
    test::TempFolder dir;
    fs::permissions(dir.Path(), fs::perms::all);  // another user must reach the folders inside
    // The first seed whose run on a writable file wins something it has to store.
    std::string play;
    test::KurvoRun baseline;
    // Each seed starts from a fresh folder, so nothing won with an earlier seed carries over. On
    // the break, play and baseline keep the winning seed's values, and every case below reuses
    // them.
    for (int seed = 1; seed <= 20; ++seed) {
        play = "--headless --bot --matches 3 --seed " + std::to_string(seed) + " --data-dir ";
        fs::remove_all(dir / "writable");
        test::StoreProgress(dir / "writable");
        baseline = test::RunKurvo(play + (dir / "writable").string(), (dir / "err").string());
        ASSERT_EQ(baseline.status, 0) << baseline.err;
        // A writable file must give no [prefs] line, so the lines found in the cases below come
        // from the fault each one sets up.
        ASSERT_TRUE(PrefsLines(baseline.err).empty()) << baseline.err;
        if (Summary(baseline)["wins"].get<int>() > 0) break;
    }
    // Level 3 was read, and the run won something it has to store.
    ASSERT_GE(Summary(baseline)["level"].get<int>(), 3) << baseline.out;
    ASSERT_GT(Summary(baseline)["wins"].get<int>(), 0)
        << "no seed of 1 to 20 wins in 3 matches: " << baseline.out;

    // Declared outside the cases because the lock is taken in one lambda and released in another,
    // with the whole run in between.
    sqlite3* holder = nullptr;
    struct Case {
        const char* what;
        std::function<void(const fs::path& folder)> prepare;
        std::string prefix;  // put before the command
        std::function<void()> after = [] {};
    } cases[] = {
        {"read-only file",
         [](const fs::path& folder) {
             fs::permissions(folder, fs::perms::all);
             fs::permissions(folder / "settings.db",
                             fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         },
         AsUserWhoCannotWrite()},
        {"read-only file in the rollback-journal format",
         [](const fs::path& folder) {
             // The conversion writes to the file, so it comes before the write permission is taken
             // away.
             ToRollbackJournal(folder / "settings.db");
             fs::permissions(folder, fs::perms::all);
             fs::permissions(folder / "settings.db",
                             fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         },
         AsUserWhoCannotWrite()},
        {"read-only folder",
         [](const fs::path& folder) {
             fs::permissions(folder / "settings.db",
                             fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
             // Execute stays so that the files inside can still be opened; without write, SQLite
             // cannot create its journal files beside the database.
             fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                         fs::perms::group_exec | fs::perms::others_read |
                                         fs::perms::others_exec);
         },
         AsUserWhoCannotWrite()},
        {"locked by another program",
         [&](const fs::path& folder) {
             ASSERT_EQ(sqlite3_open((folder / "settings.db").c_str(), &holder), SQLITE_OK);
             ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
         },
         "",
         [&] {
             sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
             sqlite3_close(holder);
             holder = nullptr;
         }},
        // The shell cannot let the files grow past 40 kB: the disk is full for the settings.
        {"full disk", [](const fs::path&) {}, "ulimit -f 40; trap '' XFSZ; exec "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = dir / "data";
        fs::remove_all(folder);
        test::StoreProgress(folder);
        c.prepare(folder);
        // Read after prepare, which may itself rewrite the file, so the comparison at the end
        // covers the run alone.
        const std::string before = test::ReadFileBytes(folder / "settings.db");
        // The prefix is joined straight to the program's path, so it is empty or ends in a space.
        // For the full disk, the ignored XFSZ signal stays ignored across exec: a write past the
        // limit fails with an error instead of killing the run.
        const std::string command = c.prefix + KURVO_EXE + " " + play + folder.string();
        test::KurvoRun run = test::RunShell(command, (dir / "err").string());
        // Undone before the checks, so a failing ASSERT cannot leave the lock held.
        c.after();
        // The owner needs write permission on the folder again for the next case's remove_all to
        // empty it.
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
        EXPECT_EQ(run.status, 0) << run.err;
        // The same seed on the same stored progress plays the same, so a difference here comes
        // from the storage.
        EXPECT_EQ(Summary(run), Summary(baseline)) << "the run must play on what it earned";
        const std::vector<std::string> lines = PrefsLines(run.err);
        // An ASSERT, since lines[0] is read below.
        ASSERT_FALSE(lines.empty()) << "nothing said about the file";
        // The limit holds however many writes fail: a line for each would flood the output.
        EXPECT_LE(lines.size(), 2u) << run.err;
        EXPECT_NE(lines[0].find((folder / "settings.db").string()), std::string::npos) << lines[0];
        for (const auto& entry : fs::directory_iterator(folder))
            EXPECT_EQ(entry.path().filename().string().find(".damaged-"), std::string::npos) << entry.path();
        EXPECT_EQ(test::ReadFileBytes(folder / "settings.db"), before) << "the file itself is left as it was";
    }
}

// A write the file does not take now is kept and lands when the file takes it again.
TEST(FailingStorage, AHeldWriteLandsWhenTheLockIsGone) {
    test::TempFolder dir;
    const fs::path file = dir / "settings.db";
    { eng::SqliteStore(file).SetInt("EarnedCoins", 500); }
    eng::SqliteStore store(file);
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    testing::internal::CaptureStderr();
    // The wins stored are 580 / 80 = 7, then 8, then 740 / 80 = 9 in whole numbers; only the last
    // pair should reach the file.
    for (int coins : {580, 660, 740}) {
        eng::WriteGroup group(store);
        store.SetInt("EarnedCoins", coins);
        store.SetInt("TotalGameWon", coins / 80);
    }
    // The store answers with the newest held value while the file still has 500.
    EXPECT_EQ(store.GetInt("EarnedCoins"), 740);
    EXPECT_TRUE(store.HasUnwritten());
    // This retry meets the lock again and must print nothing, or the count of two lines below
    // fails.
    EXPECT_FALSE(store.RetryUnwritten());
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    EXPECT_TRUE(store.RetryUnwritten());
    const std::vector<std::string> lines = PrefsLines(testing::internal::GetCapturedStderr());
    ASSERT_EQ(lines.size(), 2u) << "one line when it fails, one when it lands";
    EXPECT_NE(lines[0].find("database is locked"), std::string::npos) << lines[0];
    // A second store on the same file reads what was really written, not what the first one holds
    // in memory.
    eng::SqliteStore reopened(file);
    EXPECT_EQ(reopened.GetInt("EarnedCoins"), 740);
    EXPECT_EQ(reopened.GetInt("TotalGameWon"), 9);
}

}  // namespace

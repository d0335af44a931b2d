/*
 * Tests the SQLite-backed settings store against real files in temporary folders. Most cases write
 * through one store, let it close or kill its process, and then open a second store on the same
 * path, since only that shows what reached the disk. Groups must land whole or not at all, even
 * when the process dies or a write fails. A file that cannot be used is moved aside and replaced
 * by an empty database, and without a usable folder the settings live in memory.
 */
#include "engine/prefs/SqliteStore.h"

#include <gtest/gtest.h>
#include <signal.h>  // NOLINT(modernize-deprecated-headers): kill() is POSIX, declared here
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// The order of a directory listing is unspecified, so a caller that compares the contents has to
// sort them first.
std::vector<fs::path> FilesIn(const fs::path& folder) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder)) found.push_back(entry.path());
    return found;
}

// The last text pair is built with explicit lengths because it holds zero bytes: the key is 3 + 1
// + 6 = 10 bytes long, and a plain literal would end after "nul". Such keys and values must come
// back whole, not cut at the zero.
TEST(SqliteStore, ValuesSurviveReopenAndAwkwardTextsRoundTrip) {
    test::TempFolder dir;
    const fs::path file = dir / "settings.db";
    // Keys and texts that would break a store that pasted them into its SQL.
    const std::vector<std::pair<std::string, std::string>> texts = {
        {"HumanPlayerName", "Mc'Drift \"the\" _Kid_"},
        {"it's", "'); DROP TABLE entries; --"},
        {"SELECT * FROM entries", "INSERT OR REPLACE"},
        {"key_with_underscores_", "%_%"},
        {"\"quoted\"", ""},
        {"ünïcødé 名前", "emoji 🚗"},
        {std::string("nul\0inside", 10), std::string("a\0b", 3)},
    };
    const std::vector<std::pair<std::string, int32_t>> ints = {{"EarnedCoins", 130},
                                                               {"PlayerCarColorIndex", -1},
                                                               {"max", INT32_MAX},
                                                               {"min", INT32_MIN},
                                                               {"zero", 0}};
    {
        // This store lives in its own scope so that it is closed before the file is opened again
        // below.
        eng::SqliteStore store(file);
        ASSERT_TRUE(store.OnDisk());
        for (auto& [k, v] : texts) store.SetString(k, v);
        for (auto& [k, v] : ints) store.SetInt(k, v);
        store.SetInt("removed", 5);
        store.DeleteKey("removed");
        // The same key changes from text to integer. The later write has to replace the earlier
        // entry along with its kind, so 9 is what reads back.
        store.SetString("kind changes", "text first");
        store.SetInt("kind changes", 9);
    }
    eng::SqliteStore store(file);
    ASSERT_TRUE(store.OnDisk());
    EXPECT_TRUE(store.MovedAsideTo().empty());
    for (auto& [k, v] : texts) {
        EXPECT_TRUE(store.Has(k)) << k;
        EXPECT_EQ(store.GetString(k), v) << k;
        EXPECT_EQ(store.GetInt(k), 0) << "a text reads as a missing integer: " << k;
    }
    for (auto& [k, v] : ints) {
        EXPECT_EQ(store.GetInt(k), v) << k;
        EXPECT_EQ(store.GetString(k), "") << k;
    }
    EXPECT_FALSE(store.Has("removed"));
    // Keys must match whole and literally: "it" is only the start of the stored "it's", and "key%"
    // would find "key_with_underscores_" if it were taken as a LIKE pattern.
    EXPECT_FALSE(store.Has("it"));
    EXPECT_FALSE(store.Has("key%"));
    EXPECT_EQ(store.GetInt("kind changes"), 9);
    EXPECT_EQ(store.GetString("never written"), "");
    EXPECT_EQ(store.GetInt("never written"), 0);
}

// The child writes a committed value, then a group; it tells the parent where it is through a
// pipe and waits to be killed.
void RunChildAndKill(const fs::path& file, bool commitGroupFirst) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child only writes to the pipe and the parent only reads from it, so each closes the
        // end it does not use.
        close(fds[0]);
        {
            eng::SqliteStore store(file);
            store.SetInt("before", 1);
            store.BeginGroup();
            store.SetInt("before", 2);
            for (int i = 0; i < 50; ++i) store.SetString("group" + std::to_string(i), std::string(200, 'x'));
            if (commitGroupFirst) store.CommitGroup();
            char ready = 'r';
            // The byte is sent only after the group's writes, and after its commit if there is
            // one, so the parent cannot kill too early. On failure _exit leaves at once, without
            // running the rest of the test program in the child.
            if (write(fds[1], &ready, 1) != 1) _exit(3);
            // Waiting here keeps the store in scope, so its destructor never gets a chance to
            // commit or roll back the group.
            for (;;) pause();
        }
    }
    // If the parent kept its write end open, a child that died early would leave the read below
    // waiting forever. With it closed the read returns 0 and the assertion fails instead.
    close(fds[1]);
    char got = 0;
    ASSERT_EQ(read(fds[0], &got, 1), 1);
    close(fds[0]);
    // SIGKILL cannot be caught, so the child does no cleanup of its own and the file stays as the
    // last write left it.
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    // Tells a child that was killed as planned from one that left early through _exit(3).
    ASSERT_TRUE(WIFSIGNALED(status));
}

TEST(SqliteStore, GroupIsAllOrNoneWhenTheProcessIsKilled) {
    struct Case {
        const char* name;
        bool committed;
    } cases[] = {{"killed inside the group", false}, {"killed after the commit", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder dir;
        const fs::path file = dir / "settings.db";
        RunChildAndKill(file, c.committed);
        eng::SqliteStore store(file);
        ASSERT_TRUE(store.OnDisk());
        EXPECT_TRUE(store.MovedAsideTo().empty());
        int present = 0;
        // Counting all 50 entries tells a partly kept group apart from a whole or an absent one.
        for (int i = 0; i < 50; ++i) present += store.Has("group" + std::to_string(i)) ? 1 : 0;
        EXPECT_EQ(present, c.committed ? 50 : 0);
        // The value 1 was stored before the group and 2 inside it, so a lost group must bring back
        // 1 and not remove the key.
        EXPECT_EQ(store.GetInt("before"), c.committed ? 2 : 1);
    }
}

// A write that fails in the middle of a group (here: the file may not grow, as on a full disk)
// must take the whole group with it, also the writes after it.
TEST(SqliteStore, GroupWithAFailedWriteKeepsNone) {
    test::TempFolder dir;
    const fs::path file = dir / "settings.db";
    { eng::SqliteStore(file).SetInt("before", 1); }
    // The size limit applies to a whole process and an ordinary process cannot raise its hard
    // limit again, so it is set in a child that can be thrown away.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default this signal ends the process when a file would exceed the limit. Once it is
        // ignored, the write returns an error that the store can handle.
        signal(SIGXFSZ, SIG_IGN);
        // The limit is 256 KiB per file, which leaves room for the small values, while the 8 MiB
        // text below is 32 times as large.
        rlimit limit{256 * 1024, 256 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        eng::SqliteStore store(file);
        store.BeginGroup();
        store.SetInt("first", 1);
        store.SetString("too big", std::string(8 * 1024 * 1024, 'x'));
        store.SetInt("after", 3);
        store.CommitGroup();
        store.SetInt("later", 4);  // small enough to fit: a group's failure does not stop the store
        // Leaving through _exit skips the store's destructor, so the parent finds only what was
        // already written when the calls returned.
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    eng::SqliteStore store(file);
    EXPECT_TRUE(store.MovedAsideTo().empty());
    EXPECT_EQ(store.GetInt("before"), 1);
    EXPECT_FALSE(store.Has("first"));
    EXPECT_FALSE(store.Has("too big"));
    EXPECT_FALSE(store.Has("after"));
    EXPECT_EQ(store.GetInt("later"), 4);
}

TEST(SqliteStore, NestedGroupsCommitOnlyAtTheOutermost) {
    test::TempFolder dir;
    const fs::path file = dir / "settings.db";
    eng::SqliteStore store(file);
    {
        eng::WriteGroup outer(store);
        {
            eng::WriteGroup inner(store);
            store.SetInt("a", 1);
        }
        // Written after the inner group has closed, this value still belongs to the outer one.
        store.SetInt("b", 2);
        // A second connection sees nothing of the open group, not even the closed inner one.
        eng::SqliteStore other(file);
        EXPECT_FALSE(other.Has("a"));
        // The connection that made the writes sees them before the commit, so reads inside a group
        // are up to date.
        EXPECT_EQ(store.GetInt("a"), 1);
    }
    eng::SqliteStore other(file);
    EXPECT_EQ(other.GetInt("a"), 1);
    EXPECT_EQ(other.GetInt("b"), 2);
}

// Returns the bytes of a sound database. Its 300 texts of 100 characters make about 30,000 bytes,
// enough to leave something to damage beyond the start of the file. The inner scope closes the
// store before the file is read.
std::string MakeDatabase(const fs::path& file) {
    {
        eng::SqliteStore store(file);
        for (int i = 0; i < 300; ++i)
            store.SetString("entry" + std::to_string(i), std::string(100, 'a' + i % 26));
    }
    return test::ReadFileBytes(file);
}

// A settings file as someone edited it with a database tool: sound on disk, but not the game's.
void Edit(const fs::path& file, const char* sql) {
    MakeDatabase(file);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // One call runs all the statements in the text, separated by semicolons. A failure here means
    // that the test's own SQL is wrong, not the store.
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// Each case prepares an unusable file, opens a store on it and expects the same result: one line
// on stderr, the old file kept under a new name, and an empty store that saves. The later cases
// are valid SQLite files whose schema differs, so a check of the file's integrity alone would not
// catch them.
TEST(SqliteStore, DamagedFileIsMovedAsideAndTheStoreStartsEmpty) {
    struct Case {
        const char* name;
        void (*damage)(const fs::path&);
    } cases[] = {
        {"garbage",
         [](const fs::path& f) { test::WriteFileBytes(f, std::string(5000, '\x5a') + "not sqlite"); }},
        {"truncated",
         [](const fs::path& f) {
             std::string bytes = MakeDatabase(f);
             test::WriteFileBytes(f, bytes.substr(0, bytes.size() / 2));
         }},
        {"scrambled page",
         [](const fs::path& f) {
             std::string bytes = MakeDatabase(f);
             // Overwrites 584 bytes from offset 4112. The file's header at the very start stays
             // intact, so it still looks like a SQLite database and the damage shows only further
             // in.
             for (size_t i = 4096 + 16; i < 4096 + 600 && i < bytes.size(); ++i)
                 bytes[i] = static_cast<char>(i * 7);
             test::WriteFileBytes(f, bytes);
         }},
        {"unreadable (a folder in its place)", [](const fs::path& f) { fs::create_directory(f); }},
        // Each of these refused or changed every later write, and no progress was kept.
        {"a table of another shape",
         [](const fs::path& f) {
             Edit(f,
                  "DROP TABLE entries; CREATE TABLE entries(key,TEXT PRIMARY KEY NOT NULL, value) WITHOUT "
                  "ROWID;"
                  "INSERT INTO entries VALUES('entry1', 'x', 'y');");
         }},
        {"a trigger that refuses writes",
         [](const fs::path& f) {
             Edit(f, "CREATE TRIGGER no BEFORE INSERT ON entries BEGIN SELECT RAISE(ABORT, 'no'); END;");
         }},
        {"a trigger that undoes writes",
         [](const fs::path& f) {
             Edit(f,
                  "CREATE TRIGGER undo AFTER INSERT ON entries BEGIN DELETE FROM entries WHERE key = "
                  "NEW.key; END;");
         }},
        {"values of another type",
         [](const fs::path& f) {
             Edit(f,
                  "CREATE TABLE copy(key TEXT PRIMARY KEY NOT NULL, value INTEGER) WITHOUT ROWID;"
                  "INSERT INTO copy SELECT * FROM entries; DROP TABLE entries; ALTER TABLE copy RENAME TO "
                  "entries;");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder dir;
        const fs::path file = dir / "settings.db";
        c.damage(file);
        const bool wasFolder = fs::is_directory(file);
        // Read before the store opens the file, so that the moved copy can be compared with it
        // byte by byte. A folder has no bytes to compare.
        const std::string original = wasFolder ? "" : test::ReadFileBytes(file);

        testing::internal::CaptureStderr();
        std::string moved;
        {
            eng::SqliteStore store(file);
            // Taken right after construction, so the text holds only what opening the file
            // printed.
            std::string err = testing::internal::GetCapturedStderr();
            EXPECT_NE(err.find("[prefs] "), std::string::npos) << err;
            // One newline means one line of report, however many problems the file has.
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
            ASSERT_TRUE(store.OnDisk());
            EXPECT_FALSE(store.Has("entry1"));
            moved = store.MovedAsideTo().string();
            ASSERT_FALSE(moved.empty());
            EXPECT_NE(err.find(moved), std::string::npos) << "the message names the new place";
            // Shows that the replacement accepts writes. The second store below must find this
            // value and have nothing to move aside.
            store.SetInt("fresh", 7);
        }
        if (wasFolder)
            EXPECT_TRUE(fs::is_directory(moved));
        else
            EXPECT_EQ(test::ReadFileBytes(moved), original) << "the damaged file is kept as it was";
        eng::SqliteStore reopened(file);
        EXPECT_EQ(reopened.GetInt("fresh"), 7);
        EXPECT_TRUE(reopened.MovedAsideTo().empty());
    }
}

TEST(SqliteStore, SecondDamagedFileNeverOverwritesTheFirst) {
    test::TempFolder dir;
    const fs::path file = dir / "settings.db";
    test::WriteFileBytes(file, std::string(2000, 'A'));
    { eng::SqliteStore store(file); }
    // The first store left a fresh database at this path. It is removed so that the second damaged
    // file takes its place under the same name.
    std::filesystem::remove(file);
    test::WriteFileBytes(file, std::string(2000, 'B'));
    { eng::SqliteStore store(file); }
    std::vector<std::string> aside;
    for (const fs::path& p : FilesIn(dir.Path()))
        if (p.filename().string().find(".damaged-") != std::string::npos)
            aside.push_back(test::ReadFileBytes(p));
    ASSERT_EQ(aside.size(), 2u);
    std::sort(aside.begin(), aside.end());
    EXPECT_EQ(aside[0], std::string(2000, 'A'));
    EXPECT_EQ(aside[1], std::string(2000, 'B'));
}

// A plain file stands where the folder should be, so neither the folder nor the database can be
// created below it.
TEST(SqliteStore, NoUsableFolderKeepsSettingsInMemory) {
    test::TempFolder dir;
    test::WriteFileBytes(dir / "plainfile", "x");
    testing::internal::CaptureStderr();
    eng::SqliteStore store(dir / "plainfile" / "settings.db");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[prefs] "), std::string::npos);
    EXPECT_FALSE(store.OnDisk());
    store.SetString("HumanPlayerName", "Ana");
    {
        // Groups have to work without a database too, since callers do not know whether the store
        // is on disk.
        eng::WriteGroup group(store);
        store.SetInt("EarnedCoins", 50);
    }
    EXPECT_EQ(store.GetString("HumanPlayerName"), "Ana");
    EXPECT_EQ(store.GetInt("EarnedCoins"), 50);
    // The file that was in the way must not be replaced or changed.
    EXPECT_EQ(test::ReadFileBytes(dir / "plainfile"), "x");
}

}  // namespace

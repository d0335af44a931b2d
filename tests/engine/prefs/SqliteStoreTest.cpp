/*
 * Checks the SQLite settings store against real files in a temporary folder. Most tests write
 * through one store, let its block end so that it is destroyed, and open another on the same path
 * to see what reached the disk. Forked children do the writing where a process must be killed or
 * run under a file size limit. Other cases first put a damaged database, a pipe, a folder or a
 * link in the way, then compare what the store reads, what it prints to stderr and what is left in
 * the folder.
 */
#include "engine/prefs/SqliteStore.h"

#include <gtest/gtest.h>
#include <signal.h>  // NOLINT(modernize-deprecated-headers): kill() is POSIX, declared here
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/Deadline.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// Lists direct entries of any kind, so folders, pipes, links and leftover journals count too. The
// order is unspecified; a caller that compares contents has to sort.
std::vector<fs::path> FilesIn(const fs::path& folder) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder)) found.push_back(entry.path());
    return found;
}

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
    // The extremes pass through SQLite's 64-bit integers and must come back as the same 32-bit
    // values.
    const std::vector<std::pair<std::string, int32_t>> ints = {{"EarnedCoins", 130},
                                                               {"PlayerCarColorIndex", -1},
                                                               {"max", INT32_MAX},
                                                               {"min", INT32_MIN},
                                                               {"zero", 0}};
    {
        eng::SqliteStore store(file);
        ASSERT_TRUE(store.OnDisk());
        for (auto& [k, v] : texts) store.SetString(k, v);
        for (auto& [k, v] : ints) store.SetInt(k, v);
        store.SetInt("removed", 5);
        store.DeleteKey("removed");
        // The same key changes from text to integer, so the later write must replace the kind
        // along with the value; after reopening it reads as 9.
        store.SetString("kind changes", "text first");
        store.SetInt("kind changes", 9);
    }
    eng::SqliteStore store(file);
    ASSERT_TRUE(store.OnDisk());
    EXPECT_TRUE(store.MovedAsideTo().empty());
    for (auto& [k, v] : texts) {
        EXPECT_TRUE(store.Has(k)) << k;
        // The whole std::string is compared, so the pair with embedded zero bytes shows that texts
        // are kept by length. Cut at the first zero byte, "a\0b" would come back as "a".
        EXPECT_EQ(store.GetString(k), v) << k;
        EXPECT_EQ(store.GetInt(k), 0) << "a text reads as a missing integer: " << k;
    }
    for (auto& [k, v] : ints) {
        EXPECT_EQ(store.GetInt(k), v) << k;
        EXPECT_EQ(store.GetString(k), "") << k;
    }
    EXPECT_FALSE(store.Has("removed"));
    // "it" is what remains of "it's" when the quote ends the text, and "key%" would match
    // "key_with_underscores_" if keys were compared as LIKE patterns. Neither was stored, so
    // neither may be found.
    EXPECT_FALSE(store.Has("it"));
    EXPECT_FALSE(store.Has("key%"));
    EXPECT_EQ(store.GetInt("kind changes"), 9);
    EXPECT_EQ(store.GetString("never written"), "");
    EXPECT_EQ(store.GetInt("never written"), 0);
}

// The child writes a committed value, then a group; it tells the parent where it is through a
// pipe and waits to be killed.
void RunChildAndKill(const fs::path& file, bool commitGroupFirst) {
    // The pipe has to exist before the fork so that both processes hold its ends.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        {
            // The store is opened only in the child, because an SQLite connection must not be
            // carried across a fork.
            eng::SqliteStore store(file);
            store.SetInt("before", 1);
            store.BeginGroup();
            // Overwrites a value that is already committed, so the parent can tell a rolled back
            // group (1) from a committed one (2).
            store.SetInt("before", 2);
            for (int i = 0; i < 50; ++i) store.SetString("group" + std::to_string(i), std::string(200, 'x'));
            if (commitGroupFirst) store.CommitGroup();
            char ready = 'r';
            if (write(fds[1], &ready, 1) != 1) _exit(3);
            // Keeps the store alive until the kill, so its destructor never runs and cannot finish
            // or undo the group. pause() returns after a handled signal, hence the loop.
            for (;;) pause();
        }
    }
    // With the parent's copy of the write end closed, read() returns 0 if the child dies early
    // instead of waiting forever.
    close(fds[1]);
    char got = 0;
    ASSERT_EQ(read(fds[0], &got, 1), 1);
    close(fds[0]);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    // Confirms that the signal ended the child; a normal exit would mean it left the waiting loop
    // or never reached it.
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
        // Counts all 50 keys rather than testing one: any number between 0 and 50 would mean that
        // the group was torn apart.
        for (int i = 0; i < 50; ++i) present += store.Has("group" + std::to_string(i)) ? 1 : 0;
        EXPECT_EQ(present, c.committed ? 50 : 0);
        EXPECT_EQ(store.GetInt("before"), c.committed ? 2 : 1);
    }
}

// A write that fails in the middle of a group (here: the file may not grow, as on a full disk)
// must take the whole group with it, also the writes after it.
TEST(SqliteStore, GroupWithAFailedWriteKeepsNone) {
    test::TempFolder dir;
    const fs::path file = dir / "settings.db";
    { eng::SqliteStore(file).SetInt("before", 1); }
    // The size limit applies to a whole process and its hard value cannot normally be raised
    // again, so it is set in a child and the test runner keeps its own.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default SIGXFSZ kills a process that writes past the limit. Ignored, the write fails
        // with an error that the store has to handle.
        signal(SIGXFSZ, SIG_IGN);
        // Soft and hard limit are both 256 KiB: room for the small values, but not for the 8 MiB
        // text below.
        rlimit limit{256 * 1024, 256 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        eng::SqliteStore store(file);
        store.BeginGroup();
        store.SetInt("first", 1);
        store.SetString("too big", std::string(8 * 1024 * 1024, 'x'));
        // Comes after the failure but still inside the group. If the store had dropped out of the
        // group by then, this value would be saved on its own.
        store.SetInt("after", 3);
        store.CommitGroup();
        store.SetInt("later", 4);  // small enough to fit: a group's failure does not stop the store
        // _exit skips destructors and the test framework's exit work, so "later" has to be on disk
        // as soon as SetInt returns.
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
        store.SetInt("b", 2);
        // A second connection sees nothing of the open group, not even the closed inner one.
        eng::SqliteStore other(file);
        EXPECT_FALSE(other.Has("a"));
        // The writing store reads its own uncommitted value, while the other connection still sees
        // the state before the group.
        EXPECT_EQ(store.GetInt("a"), 1);
    }
    eng::SqliteStore other(file);
    EXPECT_EQ(other.GetInt("a"), 1);
    EXPECT_EQ(other.GetInt("b"), 2);
}

// Writes 300 texts of 100 bytes, over 30000 bytes in all, so the table spans several pages and
// damage behind the first one hits real data. The bytes are read after the store is closed, when
// rows are no longer waiting in a journal.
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
    // Starts from a database made by the store itself, so the given SQL is the only difference
    // from a good file.
    MakeDatabase(file);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    // Closing before returning lets the caller read the edited bytes from the main file.
    sqlite3_close(db);
}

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
             // The first half keeps a valid SQLite header, so the file still looks like a database
             // although its later pages are gone.
             test::WriteFileBytes(f, bytes.substr(0, bytes.size() / 2));
         }},
        {"scrambled page",
         [](const fs::path& f) {
             std::string bytes = MakeDatabase(f);
             // Leaves the first 4096 bytes alone and overwrites from byte 4112 on, so the header
             // stays good and the damage shows only when a later page is read.
             for (size_t i = 4096 + 16; i < 4096 + 600 && i < bytes.size(); ++i)
                 bytes[i] = static_cast<char>(i * 7);
             test::WriteFileBytes(f, bytes);
         }},
        // Each of these refused or changed every later write, and no progress was kept.
        {"a table of another shape",
         [](const fs::path& f) {
             // The comma after key makes three columns, named key, TEXT and value, with TEXT as
             // the primary key. The table even has a row whose key is 'entry1', which the new
             // store must not show.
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
             // Here the insert itself succeeds and the row is deleted right after, so a store that
             // looked only at the result of its writes would notice nothing.
             Edit(f,
                  "CREATE TRIGGER undo AFTER INSERT ON entries BEGIN DELETE FROM entries WHERE key = "
                  "NEW.key; END;");
         }},
        {"values of another type",
         [](const fs::path& f) {
             // The name and both columns match; only the declared type of value differs. INTEGER
             // affinity would turn a text such as "42" into a number.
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
        // Taken after the damage and before the store opens the file, as the reference for the
        // copy that is moved aside.
        const std::string original = test::ReadFileBytes(file);

        testing::internal::CaptureStderr();
        std::string moved;
        {
            eng::SqliteStore store(file);
            // Fetched straight after construction, so the single line expected below is the one
            // printed on opening.
            std::string err = testing::internal::GetCapturedStderr();
            EXPECT_NE(err.find("[prefs] "), std::string::npos) << err;
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
            ASSERT_TRUE(store.OnDisk());
            // Several of the damaged files still hold an entry1; its absence shows that the new
            // store starts empty instead of salvaging rows.
            EXPECT_FALSE(store.Has("entry1"));
            moved = store.MovedAsideTo().string();
            ASSERT_FALSE(moved.empty());
            EXPECT_NE(err.find(moved), std::string::npos) << "the message names the new place";
            store.SetInt("fresh", 7);
        }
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
    // Removes the new database that the first store made in place of the damaged file, so a second
    // damaged file can take the same path.
    std::filesystem::remove(file);
    test::WriteFileBytes(file, std::string(2000, 'B'));
    { eng::SqliteStore store(file); }
    std::vector<std::string> aside;
    for (const fs::path& p : FilesIn(dir.Path()))
        if (p.filename().string().find(".damaged-") != std::string::npos)
            aside.push_back(test::ReadFileBytes(p));
    // If the second move reused the first one's name, only one file would be left here.
    ASSERT_EQ(aside.size(), 2u);
    std::sort(aside.begin(), aside.end());
    EXPECT_EQ(aside[0], std::string(2000, 'A'));
    EXPECT_EQ(aside[1], std::string(2000, 'B'));
}

TEST(SqliteStore, NoUsableFolderKeepsSettingsInMemory) {
    test::TempFolder dir;
    test::WriteFileBytes(dir / "plainfile", "x");
    testing::internal::CaptureStderr();
    // A plain file stands where the folder should be, so the path cannot be created whatever
    // rights the test runs with.
    eng::SqliteStore store(dir / "plainfile" / "settings.db");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[prefs] "), std::string::npos);
    EXPECT_FALSE(store.OnDisk());
    store.SetString("HumanPlayerName", "Ana");
    {
        // Groups must also work without a database: the value set inside one is still there after
        // it ends.
        eng::WriteGroup group(store);
        store.SetInt("EarnedCoins", 50);
    }
    EXPECT_EQ(store.GetString("HumanPlayerName"), "Ana");
    EXPECT_EQ(store.GetInt("EarnedCoins"), 50);
    EXPECT_EQ(test::ReadFileBytes(dir / "plainfile"), "x");
}

// What stands where the file or one of its journals should be, made by hand or by another program.
enum class Thing { Folder, Pipe };
void Make(Thing thing, const fs::path& path) {
    if (thing == Thing::Folder)
        fs::create_directory(path);
    else
        ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
}

std::vector<std::string> PrefsLines(const std::string& err) {
    std::vector<std::string> lines;
    // Steps over the 7 characters of "[prefs]" so that the same tag is not found twice. Each entry
    // runs from the tag to the end of its line, or to the end of the text if no newline follows.
    for (size_t at = 0; (at = err.find("[prefs]", at)) != std::string::npos; at += 7)
        lines.push_back(err.substr(at, err.find('\n', at) - at));
    return lines;
}

// A pipe in the file's place once hung the game at start (opened to be read, it waits for a writer);
// a folder there was moved aside as if it were a damaged save. Both are left as they are.
TEST(SqliteStore, SomethingThatIsNotAFileInItsPlaceIsLeftAndTheRunPlaysInMemory) {
    const test::Deadline deadline(60);
    struct Case {
        const char* name;
        Thing thing;
        bool behindALink;
    } cases[] = {
        {"a named pipe", Thing::Pipe, false},
        {"a folder", Thing::Folder, false},
        {"a link to a named pipe", Thing::Pipe, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder dir;
        const fs::path file = dir / "settings.db";
        // In the link case the pipe is made under another name and the link takes the settings
        // path, so the store must look at what the link leads to before opening it.
        Make(c.thing, c.behindALink ? dir / "elsewhere" : file);
        if (c.behindALink) fs::create_symlink(dir / "elsewhere", file);
        testing::internal::CaptureStderr();
        {
            eng::SqliteStore store(file);
            EXPECT_FALSE(store.OnDisk());
            store.SetInt("EarnedCoins", 90);
            EXPECT_EQ(store.GetInt("EarnedCoins"), 90);
        }
        const std::vector<std::string> lines = PrefsLines(testing::internal::GetCapturedStderr());
        ASSERT_EQ(lines.size(), 1u);
        // The message must name the path the store was given, also when the obstacle is behind a
        // link.
        EXPECT_NE(lines[0].find(file.string()), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("not being written"), std::string::npos) << lines[0];
        const fs::path target = c.behindALink ? dir / "elsewhere" : file;
        EXPECT_EQ(fs::status(target).type(),
                  c.thing == Thing::Pipe ? fs::file_type::fifo : fs::file_type::directory);
        // Two entries are the link and its target, one is the obstacle alone; a journal or a new
        // database would raise the count.
        EXPECT_EQ(FilesIn(dir.Path()).size(), c.behindALink ? 2u : 1u) << "nothing moved aside, nothing made";
    }
}

// The journals live beside the file under fixed names; something else under one of them once cost
// the whole run's progress although the file and its folder could be written.
TEST(SqliteStore, AJournalNameTakenBySomethingElseStillWritesTheProgress) {
    const test::Deadline deadline(60);
    struct Case {
        const char* name;
        std::vector<const char*> taken;
        bool rollbackFormat = false;  // the file as a build with a rollback journal left it
        bool written = true;          // false: both journals are taken, the run plays in memory
    } cases[] = {
        {"a folder as the log", {"-wal"}},
        {"a named pipe as the log", {"-wal"}},
        {"a folder as the log's shared memory", {"-shm"}},
        {"a named pipe as the log's shared memory", {"-shm"}},
        {"a folder as the rollback journal", {"-journal"}},
        {"a named pipe as the rollback journal", {"-journal"}},
        {"a folder as the rollback journal of a file in that format", {"-journal"}, true},
        {"a folder as the log of a file in the rollback format", {"-wal"}, true},
        {"a folder as the log and as the rollback journal", {"-wal", "-journal"}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The kind of obstacle comes from the case's name: "pipe" anywhere in it makes a named
        // pipe, anything else a folder. Renaming a case can therefore change what it tests.
        const Thing thing =
            std::string(c.name).find("pipe") != std::string::npos ? Thing::Pipe : Thing::Folder;
        test::TempFolder dir;
        const fs::path file = dir / "settings.db";
        {
            eng::SqliteStore store(file);
            store.SetInt("EarnedCoins", 500);
            store.SetString("HumanPlayerName", "Ana");
        }
        if (c.rollbackFormat) {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
            // The write-ahead log mode is recorded in the file itself, so this switch lasts after
            // closing and the store meets a file in the rollback format.
            EXPECT_EQ(sqlite3_exec(db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
        }
        // Every connection is closed by now and SQLite has removed its own journals, so these
        // names are free to take.
        for (const char* suffix : c.taken) Make(thing, file.string() + suffix);
        testing::internal::CaptureStderr();
        {
            eng::SqliteStore store(file);
            EXPECT_EQ(store.GetInt("EarnedCoins"), 500) << "the progress is read";
            {
                eng::WriteGroup group(store);
                store.SetInt("EarnedCoins", 740);
                store.SetInt("TotalGameWon", 9);
            }
            // Expected of the run in memory too, so this alone does not prove that the values are
            // on disk; the reopened store below does.
            EXPECT_FALSE(store.HasUnwritten());
            EXPECT_EQ(store.GetInt("EarnedCoins"), 740);
        }
        const std::vector<std::string> lines = PrefsLines(testing::internal::GetCapturedStderr());
        ASSERT_EQ(lines.size(), 1u) << "one line, naming what is in the way";
        // Where two names are taken, only the first has to be named, here the one ending in
        // "-wal".
        EXPECT_NE(lines[0].find(file.string() + c.taken[0]), std::string::npos) << lines[0];
        // Compares two truths: the words must appear when the run plays in memory and must be
        // absent when the progress is written.
        EXPECT_EQ(lines[0].find("not being written") != std::string::npos, !c.written) << lines[0];
        for (const char* suffix : c.taken) {
            EXPECT_EQ(fs::status(file.string() + suffix).type(),
                      thing == Thing::Pipe ? fs::file_type::fifo : fs::file_type::directory)
                << suffix << " is left as it was";
            // Clears the name after checking it, so the reopened store below meets no obstacle and
            // shows only what was saved.
            fs::remove(file.string() + suffix);
        }
        for (const fs::path& p : FilesIn(dir.Path()))
            EXPECT_EQ(p.filename().string().find(".damaged-"), std::string::npos) << p;
        eng::SqliteStore reopened(file);
        // A group that was written gives 740 and 9. Otherwise the earlier 500 remains, and the
        // count that was never saved reads as 0.
        EXPECT_EQ(reopened.GetInt("EarnedCoins"), c.written ? 740 : 500);
        EXPECT_EQ(reopened.GetInt("TotalGameWon"), c.written ? 9 : 0);
        EXPECT_EQ(reopened.GetString("HumanPlayerName"), "Ana");
    }
}

// Players keep saves in synced folders behind a link: the link is followed to the save, which is
// read and written where it is; the link stays a link.
TEST(SqliteStore, ALinkToASaveIsFollowed) {
    test::TempFolder dir;
    fs::create_directories(dir / "synced");
    fs::create_directories(dir / "data");
    const fs::path save = dir / "synced" / "kurvo.db";
    { eng::SqliteStore(save).SetInt("EarnedCoins", 500); }
    const fs::path file = dir / "data" / "settings.db";
    // A relative link is resolved from the folder it stands in: data/../synced/kurvo.db is
    // synced/kurvo.db. Taken from the working directory, it would miss the save.
    fs::create_symlink(fs::path("..") / "synced" / "kurvo.db", file);
    testing::internal::CaptureStderr();
    {
        eng::SqliteStore store(file);
        EXPECT_TRUE(store.OnDisk());
        EXPECT_EQ(store.GetInt("EarnedCoins"), 500);
        store.SetInt("EarnedCoins", 740);
    }
    EXPECT_TRUE(PrefsLines(testing::internal::GetCapturedStderr()).empty());
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_EQ(FilesIn(dir / "data").size(), 1u) << "nothing moved aside";
    // Opens the save by its own path, which shows that the write went through the link and not
    // into a new file beside it.
    EXPECT_EQ(eng::SqliteStore(save).GetInt("EarnedCoins"), 740);

    // Behind a link to a damaged file, the link is what is moved aside: the file stays where it is.
    const fs::path damaged = dir / "synced" / "broken.db";
    test::WriteFileBytes(damaged, std::string(5000, 'Z'));
    // Removes the link only, not the save it points to.
    fs::remove(file);
    fs::create_symlink(damaged, file);
    testing::internal::CaptureStderr();
    {
        eng::SqliteStore store(file);
        EXPECT_TRUE(store.OnDisk());
        EXPECT_TRUE(fs::is_symlink(store.MovedAsideTo()));
    }
    // Ends the capture begun above, as only one can run at a time; the text itself is not checked
    // here.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(test::ReadFileBytes(damaged), std::string(5000, 'Z'));
}

// A second copy of the game on the same folder reads the progress and writes none of it.
TEST(SqliteStore, ReadOnlyAccessReadsAndNeverWrites) {
    test::TempFolder dir;
    const fs::path file = dir / "settings.db";
    { eng::SqliteStore(file).SetInt("EarnedCoins", 500); }
    // Stays open during the whole test, so the read-only store works beside a live writer.
    eng::SqliteStore writer(file);
    {
        eng::SqliteStore second(file, {}, eng::SqliteStore::Access::ReadOnly);
        EXPECT_EQ(second.GetInt("EarnedCoins"), 500);
        // The change stays within this store: it reads 60 back, while the reopened store below
        // still finds 500.
        second.SetInt("EarnedCoins", 60);
        EXPECT_EQ(second.GetInt("EarnedCoins"), 60);
        // Written while the read-only store is still open, which must not hold a lock that keeps
        // the writer from saving.
        writer.SetInt("TotalGameWon", 30);
    }
    EXPECT_FALSE(writer.HasUnwritten());
    eng::SqliteStore reopened(file);
    EXPECT_EQ(reopened.GetInt("EarnedCoins"), 500);
    EXPECT_EQ(reopened.GetInt("TotalGameWon"), 30);
}

}  // namespace

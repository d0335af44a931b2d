// The game killed outright at moments it reports while it plays, wins coins and unlocks cars: the
// settings file must stay whole and keep every committed value.
#include <gtest/gtest.h>
#include <signal.h>  // NOLINT(modernize-deprecated-headers): kill() is POSIX, declared here
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <variant>

#include "KurvoConfig.h"
#include "engine/prefs/TamperCheckedStore.h"
#include "game/data/DataStorage.h"
#include "game/data/GameConstants.h"
#include "tests/support/Md5Hex.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

using Value = std::variant<long long, std::string>;
using Entries = std::map<std::string, Value>;

// Everything committed in the file, read through a connection of its own.
bool ReadCommitted(const fs::path& file, Entries& out, std::string& integrity) {
    out.clear();
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    sqlite3_busy_timeout(db, 2000);
    sqlite3_stmt* st = nullptr;
    integrity.clear();
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
            integrity += reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    bool ok = sqlite3_prepare_v2(db, "SELECT key, value FROM entries", -1, &st, nullptr) == SQLITE_OK;
    int rc = SQLITE_DONE;
    while (ok && (rc = sqlite3_step(st)) == SQLITE_ROW) {
        const std::string key = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        if (sqlite3_column_type(st, 1) == SQLITE_INTEGER)
            out[key] = static_cast<long long>(sqlite3_column_int64(st, 1));
        else
            out[key] = std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return ok && rc == SQLITE_DONE;
}

// The keys that carry a check, and whether each check holds for its value.
int CountFailedChecks(const Entries& entries, int& checked) {
    const std::string suffix(eng::TamperCheckedStore::CHECK_SUFFIX);
    int failed = 0;
    checked = 0;
    for (const auto& [key, value] : entries) {
        if (key.size() <= suffix.size() ||
            key.compare(key.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        const std::string base = key.substr(0, key.size() - suffix.size());
        auto v = entries.find(base);
        auto salt = entries.find(base + std::string(eng::TamperCheckedStore::SALT_INDEX_SUFFIX));
        ++checked;
        if (v == entries.end() || salt == entries.end() || !std::holds_alternative<long long>(salt->second)) {
            ++failed;
            continue;
        }
        const long long index = std::get<long long>(salt->second);
        if (index < 0 || index >= eng::TamperCheckedStore::SALT_COUNT) {
            ++failed;
            continue;
        }
        const bool isInt = std::holds_alternative<long long>(v->second);
        const std::string text =
            isInt ? std::to_string(std::get<long long>(v->second)) : std::get<std::string>(v->second);
        const std::string expected = testing_support::Md5Hex(std::string(isInt ? "int" : "string") + "_" +
                                                             kurvo::config::TAMPER_PRIVATE_TEXT + "_" +
                                                             kurvo::config::TAMPER_SALTS[index] + "_" + text);
        if (!std::holds_alternative<std::string>(value) || std::get<std::string>(value) != expected) ++failed;
    }
    return failed;
}

pid_t StartKurvo(const fs::path& data, int seed) {
    const pid_t pid = fork();
    if (pid == 0) {
        const std::string dir = data.string(), s = std::to_string(seed);
        freopen("/dev/null", "w", stdout);
        freopen("/dev/null", "w", stderr);
        execl(KURVO_EXE, KURVO_EXE, "--headless", "--bot", "--matches", "100", "--seed", s.c_str(),
              "--data-dir", dir.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// The analytics lines the game has written to the data folder; each is flushed as its event
// happens, and the coins, wins and level a match ends with are stored beside them.
int AnalyticsLines(const fs::path& data) {
    std::FILE* f = std::fopen((data / "analytics.jsonl").c_str(), "r");
    if (!f) return 0;
    int lines = 0;
    for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f)) lines += c == '\n';
    std::fclose(f);
    return lines;
}

long long IntOr(const Entries& e, std::string_view key, long long fallback) {
    auto it = e.find(std::string(key));
    return it != e.end() && std::holds_alternative<long long>(it->second) ? std::get<long long>(it->second)
                                                                          : fallback;
}

TEST(ProgressCrashSafety, KilledAtRandomMomentsTheStoreKeepsEveryCommittedValue) {
    test::TempFolder dir;
    const fs::path data = dir / "data";
    const fs::path file = data / "settings.db";
    std::mt19937 rng(20261222);
    // Kills land after the game has told of its k-th event of the run, over the first matches,
    // where coins and unlocks are written: moments of the game's own course, which the machine's
    // load cannot move.
    std::uniform_int_distribution<int> eventsBeforeKill(1, 10);
    const int KILLS = 16;
    int survived = 0, checks = 0, unread = 0, inFlight = 0;
    for (int run = 0; run < KILLS; ++run) {
        SCOPED_TRACE("kill " + std::to_string(run));
        const int linesBefore = AnalyticsLines(data);
        const pid_t pid = StartKurvo(data, run + 1);
        ASSERT_GT(pid, 0);
        for (int wait = 0; wait < 1000 && !fs::exists(file); ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // The first run goes on until the first coins are committed (slow builds take a while to
        // get there), so that every later kill has progress to lose.
        Entries seen;
        std::string ignored;
        for (int wait = 0; run == 0 && wait < 600; ++wait) {
            if (ReadCommitted(file, seen, ignored) &&
                seen.count(std::string(kurvo::GameConstants::PLAYERPREF_EARNED_COINS)))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        const int killAfter = linesBefore + eventsBeforeKill(rng);
        for (int wait = 0; wait < 120000 && AnalyticsLines(data) < killAfter; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_GE(AnalyticsLines(data), killAfter) << "the run never told of its events";
        // Stopped first, so that what is committed can be read before the kill and nothing is
        // committed in between.
        ASSERT_EQ(kill(pid, SIGSTOP), 0);
        // The signal is only asked for: on a busy machine the game may still be running (and
        // committing) for a moment. Read only once it has stopped.
        int stopped = 0;
        ASSERT_EQ(waitpid(pid, &stopped, WUNTRACED), pid);
        ASSERT_TRUE(WIFSTOPPED(stopped)) << "the run ended before it could be stopped";
        Entries before;
        std::string integrity;
        const bool hadFile = fs::exists(file) && ReadCommitted(file, before, integrity);
        ASSERT_EQ(kill(pid, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the run ended before its kill";
        // Stopped in the instant the new file is switched to its write-ahead log, a reader waits
        // in vain; that kill is still made, only not compared.
        if (!hadFile) {
            ++unread;
            continue;
        }

        Entries after;
        ASSERT_TRUE(ReadCommitted(file, after, integrity));
        EXPECT_EQ(integrity, "ok");
        // A commit in flight when the game stopped (its frames in the log, the log's index not yet
        // moved on) is not seen by a reader then, and is found by the next opener: `after` may
        // hold that one group of writes more. Nothing committed may be missing, and a value that
        // changed must belong to that group: a few keys, each with its check (counted below).
        std::set<std::string> changed;
        for (const auto& [key, value] : before) {
            auto it = after.find(key);
            EXPECT_NE(it, after.end()) << key << " was committed and went missing";
            if (it != after.end() && it->second != value) changed.insert(key.substr(0, key.find('_')));
        }
        EXPECT_LE(changed.size(), 3U) << "more committed values changed than one group of writes holds";
        inFlight += !changed.empty() || after.size() != before.size();
        int checked = 0;
        EXPECT_EQ(CountFailedChecks(after, checked), 0);
        checks += checked;
        // Nothing was moved aside as damaged.
        for (const auto& entry : fs::directory_iterator(data))
            EXPECT_EQ(entry.path().filename().string().find("damaged"), std::string::npos) << entry.path();
        ++survived;
    }
    Entries last;
    std::string integrity;
    ASSERT_TRUE(ReadCommitted(file, last, integrity));
    long long unlocked = 0;
    using kurvo::GameConstants;
    for (int car = 0; car < GameConstants::TOTAL_GAME_CARS; ++car)
        unlocked += IntOr(last, kurvo::DataStorage::CarLockStatusKey(car), 0) == GameConstants::ON_STAT;
    std::printf(
        "kills survived: %d (a commit found in flight: %d), tamper checks verified: %d, coins: %lld, games "
        "won: "
        "%lld, cars unlocked: %lld\n",
        survived, inFlight, checks, IntOr(last, GameConstants::PLAYERPREF_EARNED_COINS, 0),
        IntOr(last, GameConstants::PLAYERPREF_TOTAL_GAME_WON, 0), unlocked);
    EXPECT_LE(unread, 2);
    EXPECT_EQ(survived + unread, KILLS);
    // The runs got far enough to write progress, not only the first start.
    EXPECT_GT(IntOr(last, GameConstants::PLAYERPREF_EARNED_COINS, 0), 0);
}

}  // namespace

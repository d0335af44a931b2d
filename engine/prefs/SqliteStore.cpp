#include "engine/prefs/SqliteStore.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <limits>
#include <system_error>

#include "engine/core/FileCheck.h"
#include "engine/core/Log.h"
#include "engine/core/UtcTime.h"
#include "engine/prefs/SqliteFiles.h"

namespace eng {
namespace {

// How long opening waits for another instance of the game that holds the write lock for a
// moment; start-up, not a frame.
constexpr int OPEN_WAIT_MS = 2000;
// The last try at close, when nothing is drawn any more.
constexpr int CLOSE_WAIT_MS = 500;
// The one table of a settings file, as SQLite keeps its definition.
constexpr const char* TABLE_SQL = "CREATE TABLE entries(key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID";

// Errors that say the file cannot take writes at the moment, not that it is damaged.
bool CannotWriteNow(int primaryCode) {
    return primaryCode == SQLITE_READONLY || primaryCode == SQLITE_CANTOPEN || primaryCode == SQLITE_IOERR ||
           primaryCode == SQLITE_FULL;
}

// The journal names taken by something that is not a file, and the line that says which.
struct TakenJournals {
    bool wal = false, journal = false, shm = false;
    std::string names;  // said in one line once the file is open
};

TakenJournals FindTakenJournals(const std::filesystem::path& realFile) {
    TakenJournals taken;
    auto isTaken = [&](const char* suffix) {
        const std::string name = Sibling(realFile, suffix);
        const std::string refused = NotAFile(name, FileUse::Game);
        if (!refused.empty()) taken.names += (taken.names.empty() ? "" : ", ") + name + " (" + refused + ")";
        return !refused.empty();
    };
    taken.wal = isTaken("-wal");
    taken.journal = isTaken("-journal");
    taken.shm = isTaken("-shm");
    return taken;
}

}  // namespace

SqliteStore::SqliteStore(std::filesystem::path path) : SqliteStore(std::move(path), Durability{}) {}

SqliteStore::SqliteStore(std::filesystem::path path, Durability d, Access access)
    : file(std::move(path)), durability(d) {
    // What the file and its journals are, before SQLite opens any of them.
    if (std::string refused = NotAFile(file, FileUse::Game); !refused.empty()) {
        Log::Engine("prefs", "settings file " + file.string() + " cannot be used (" + refused +
                                 "); it is left as it is, and progress is not being written this run");
        OpenInMemory();
        return;
    }
    std::error_code ec;
    realFile = std::filesystem::canonical(file, ec);
    if (ec) realFile = file;
    const TakenJournals taken = FindTakenJournals(realFile);
    useWal = taken.journal || (durability.journal == Journal::Wal && !taken.wal);
    exclusive = useWal && taken.shm;
    if (access == Access::ReadOnly || (taken.wal && taken.journal)) {
        ReadWithoutWriting(access);
        return;
    }
    if (AnyExists(realFile) && InWalFormat(realFile) != useWal && (taken.wal || taken.journal)) {
        // Switching the journal in place needs the journal that is not there.
        std::string rewriteWhy;
        if (!Rewrite(useWal, rewriteWhy))
            Log::Engine("prefs", "settings file " + file.string() + " could not change its journal (" +
                                     rewriteWhy + ")");
    }
    std::string why;
    OpenResult result = TryOpen(file, why);
    if (result == OpenResult::Damaged && !MoveAsideAndReopen(result, why)) return;
    if (result == OpenResult::Ok) {
        onDisk = true;
        ReportOpened(taken.names, why);
        return;
    }
    ReportInMemory(result, why);
    OpenInMemory();
}

void SqliteStore::ReadWithoutWriting(Access access) {
    // Read what is there; this run writes nothing.
    std::string why;
    const bool read = OpenReadOnly(why);
    std::map<std::string, Value, std::less<>> kept = std::move(entries);
    OpenInMemory();
    if (read) entries = std::move(kept);
    if (access == Access::ReadOnly) return;  // the caller says why
    Log::Engine("prefs", "settings file " + file.string() + " cannot keep its journal (" +
                             Sibling(realFile, "-wal") + " and " + Sibling(realFile, "-journal") +
                             " are not files); it is " + (read ? "read" : "left as it is") +
                             ", and progress is not being written this run");
}

bool SqliteStore::MoveAsideAndReopen(OpenResult& result, std::string& why) {
    std::string moveError;
    if (!MoveAside(moveError)) {
        Log::Engine("prefs", "settings file " + file.string() + " " + why +
                                 " and could not be moved aside (" + moveError +
                                 "); it is left untouched and settings are kept in memory this run");
        OpenInMemory();
        return false;
    }
    Log::Engine("prefs", "settings file " + file.string() + " " + why + "; moved aside to " +
                             movedAside.string() + ", starting with empty settings");
    std::string again;
    result = TryOpen(file, again);
    if (result != OpenResult::Ok) why = again;
    return true;
}

void SqliteStore::ReportOpened(const std::string& takenNames, const std::string& why) {
    if (!takenNames.empty() && !readOnly)
        Log::Engine("prefs", "settings file " + file.string() + ": " + takenNames +
                                 " left as it is; progress is written " +
                                 (useWal ? (exclusive ? "with the write-ahead log held by this copy alone"
                                                      : "with the write-ahead log")
                                         : "with a rollback journal"));
    if (readOnly) {
        failing = true;  // said here, once, instead of at the first write
        Log::Engine("prefs", "settings file " + file.string() + " cannot be written now (" + why +
                                 "); it is read, and what this run changes is kept in memory and "
                                 "written when the file can take it");
    }
}

void SqliteStore::ReportInMemory(OpenResult result, const std::string& why) {
    switch (result) {
        case OpenResult::Ok:
            break;
        case OpenResult::Busy:
            Log::Engine("prefs", "settings file " + file.string() + " is in use by another program (" + why +
                                     "); settings are kept in memory this run");
            break;
        case OpenResult::Unavailable:
            Log::Engine("prefs", "settings file " + file.string() + " cannot be read now (" + why +
                                     "); it is left untouched and settings are kept in memory this run");
            break;
        case OpenResult::Damaged:
        case OpenResult::CannotCreate:
            Log::Engine("prefs", "settings file " + file.string() + " cannot be created (" + why +
                                     "); settings are kept in memory this run");
            break;
    }
}

SqliteStore::~SqliteStore() {
    // A group that never reached its commit is incomplete; keep none of it.
    if (groupDepth > 0) Report("a group of writes was still open at close; it is not kept");
    if (!unwritten.empty()) {
        if (db) sqlite3_busy_timeout(db, CLOSE_WAIT_MS);
        RetryUnwritten();
    }
    if (!unwritten.empty()) {
        size_t keys = 0;
        for (const Batch& b : unwritten) keys += b.size();
        Report(std::to_string(keys) + " settings of this run could not be written to " + file.string() +
               " and are lost with it");
    }
    CloseConnection();
}

SqliteStore::OpenResult SqliteStore::TryOpen(const std::filesystem::path& path, std::string& why) {
    CloseConnection();
    const bool existed = AnyExists(path);
    const int rc =
        OpenConnection(path.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, &db);
    if (rc != SQLITE_OK) {
        why = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        CloseConnection();
        if (existed) {
            if (OpenReadOnly(why)) return OpenResult::Ok;
            why = "cannot be opened (" + why + ")";
            return OpenResult::Damaged;
        }
        return OpenResult::CannotCreate;
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, OPEN_WAIT_MS);
    if (std::optional<OpenResult> refused = RefuseUnsound(existed, why)) return *refused;
    // A file that may only be read is read as it is: its journal mode is not changed and
    // nothing is made in it.
    if (sqlite3_db_readonly(db, "main") == 1) {
        readOnly = true;
        why = "it may only be read";
        if (!LoadEntries(why)) {
            CloseConnection();
            return OpenResult::Damaged;
        }
        Prepare();
        return OpenResult::Ok;
    }
    return SetUpForWriting(existed, why);
}

std::optional<SqliteStore::OpenResult> SqliteStore::RefuseUnsound(bool existed, std::string& why) {
    // Read the file as it is before changing anything in it (the journal mode lives in its header).
    std::string verdict, message;
    const int rc = IntegrityCheck(verdict, message);
    const int primary = rc & 0xff;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) {
        why = message;
        CloseConnection();
        return OpenResult::Busy;
    }
    // A sound file that cannot be written now (a read-only file or folder, a full disk) can
    // still be read; failing that, it is left as it is: none of this says it is damaged.
    if (existed && CannotWriteNow(primary)) {
        CloseConnection();
        why = message;
        if (OpenReadOnly(why)) return OpenResult::Ok;
        why = message;
        return OpenResult::Unavailable;
    }
    if (rc != SQLITE_OK || verdict != "ok") {
        if (primary == SQLITE_NOTADB)
            why = "is not a database";
        else if (rc != SQLITE_OK)
            why = "cannot be read (" + message + ")";
        else
            why = "fails its integrity check (" + verdict + ")";
        CloseConnection();
        if (!existed) return OpenResult::CannotCreate;
        return OpenResult::Damaged;
    }
    // The integrity check passes a table of another shape, or a trigger or index put there by
    // hand; they can make every write fail or change, and progress would quietly stop being kept.
    std::string shape;
    if (!HoldsOnlyItsTable(shape)) {
        CloseConnection();
        why = "cannot be used (" + shape + ")";
        return existed ? OpenResult::Damaged : OpenResult::CannotCreate;
    }
    return std::nullopt;
}

int SqliteStore::IntegrityCheck(std::string& verdict, std::string& message) {
    sqlite3_stmt* check = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr);
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(check)) == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(check, 0);
            if (verdict.empty() && text) verdict = reinterpret_cast<const char*>(text);
        }
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    message = sqlite3_errmsg(db);
    sqlite3_finalize(check);
    return rc;
}

SqliteStore::OpenResult SqliteStore::SetUpForWriting(bool existed, std::string& why) {
    const std::string setup =
        std::string("PRAGMA journal_mode=") + (useWal ? "WAL" : "DELETE") +
        ";PRAGMA synchronous=" + (durability.sync == Sync::Full ? "FULL" : "NORMAL") +
        ";CREATE TABLE IF NOT EXISTS entries(key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID;";
    char* error = nullptr;
    const int rc = sqlite3_exec(db, setup.c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK || !Prepare() || !LoadEntries(why)) {
        if (rc != SQLITE_OK || why.empty()) why = error ? error : sqlite3_errmsg(db);
        sqlite3_free(error);
        const int code = rc & 0xff;
        CloseConnection();
        if (code == SQLITE_BUSY || code == SQLITE_LOCKED) return OpenResult::Busy;
        if (!existed) return OpenResult::CannotCreate;
        if (CannotWriteNow(code)) return OpenReadOnly(why) ? OpenResult::Ok : OpenResult::Unavailable;
        why = "cannot be used (" + why + ")";
        return OpenResult::Damaged;
    }
    sqlite3_busy_timeout(db, WRITE_WAIT_MS);
    return OpenResult::Ok;
}

bool SqliteStore::OpenReadOnly(std::string& why) {
    // A file in the write-ahead-log format needs its shared-memory file, which a folder that
    // may not be written cannot take. Without a log file beside it, nothing but the file itself
    // holds entries, and SQLite may read it as a file nobody changes.
    std::error_code ec;
    const auto logSize = std::filesystem::file_size(Sibling(realFile, "-wal"), ec);
    const bool logBeside = !ec && logSize > 0;
    for (bool immutable : {false, true}) {
        if (immutable && logBeside) break;
        CloseConnection();
        const std::string uri = immutable ? FileUri(file) + "?immutable=1" : FileUri(file);
        if (OpenConnection(uri, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI, &db) !=
            SQLITE_OK) {
            why = db ? sqlite3_errmsg(db) : "out of memory";
            continue;
        }
        if (ReadOnlyFileHolds(why)) {
            readOnly = true;
            Prepare();  // the writes fail until the file can be written again; they are kept meanwhile
            return true;
        }
    }
    CloseConnection();
    return false;
}

bool SqliteStore::ReadOnlyFileHolds(std::string& why) {
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, OPEN_WAIT_MS);
    char* error = nullptr;
    std::string verdict;
    const int rc = sqlite3_exec(
        db, "PRAGMA integrity_check",
        [](void* out, int, char** values, char**) {
            auto& v = *static_cast<std::string*>(out);
            if (v.empty() && values[0]) v = values[0];
            return 0;
        },
        &verdict, &error);
    if (rc != SQLITE_OK) why = error ? error : sqlite3_errmsg(db);
    sqlite3_free(error);
    std::string shape;
    readOnly = true;  // an empty file has no table yet, and none can be made
    const bool holds = rc == SQLITE_OK && verdict == "ok" && HoldsOnlyItsTable(shape) && LoadEntries(why);
    readOnly = false;
    return holds;
}

bool SqliteStore::LoadEntries(std::string& why) {
    entries.clear();
    sqlite3_stmt* all = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT key, value FROM entries", -1, &all, nullptr) != SQLITE_OK) {
        why = sqlite3_errmsg(db);
        // A file that may only be read and is still empty has no table yet.
        if (!readOnly && sqlite3_db_readonly(db, "main") != 1) return false;
        sqlite3_stmt* schema = nullptr;
        bool empty =
            sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master", -1, &schema, nullptr) == SQLITE_OK &&
            sqlite3_step(schema) == SQLITE_DONE;
        sqlite3_finalize(schema);
        return empty;
    }
    int rc;
    while ((rc = sqlite3_step(all)) == SQLITE_ROW) {
        const auto* k = reinterpret_cast<const char*>(sqlite3_column_text(all, 0));
        std::string key(k ? k : "", static_cast<size_t>(sqlite3_column_bytes(all, 0)));
        Value value;
        switch (sqlite3_column_type(all, 1)) {
            case SQLITE_INTEGER: {
                // A value out of range can only come from outside the game; it reads as missing.
                const sqlite3_int64 v = sqlite3_column_int64(all, 1);
                if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max())
                    value = static_cast<int32_t>(v);
                break;
            }
            case SQLITE_TEXT: {
                const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(all, 1));
                value = std::string(t ? t : "", static_cast<size_t>(sqlite3_column_bytes(all, 1)));
                break;
            }
            default:
                break;
        }
        entries[std::move(key)] = std::move(value);
    }
    if (rc != SQLITE_DONE) why = sqlite3_errmsg(db);
    sqlite3_finalize(all);
    if (rc != SQLITE_DONE) entries.clear();
    return rc == SQLITE_DONE;
}

bool SqliteStore::HoldsOnlyItsTable(std::string& why) {
    sqlite3_stmt* schema = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT type, name, sql FROM sqlite_master", -1, &schema, nullptr) !=
        SQLITE_OK) {
        why = sqlite3_errmsg(db);
        return false;
    }
    auto text = [&](int column) {
        const unsigned char* t = sqlite3_column_text(schema, column);
        return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
    };
    while (why.empty() && sqlite3_step(schema) == SQLITE_ROW) {
        // An empty file is fine too: the table is made next.
        if (text(0) == "table" && text(1) == "entries") {
            if (text(2) != TABLE_SQL) why = "its table has another shape";
        } else {
            why = "holds " + text(0) + " '" + text(1) + "', which the game never makes";
        }
    }
    sqlite3_finalize(schema);
    return why.empty();
}

bool SqliteStore::Prepare() {
    struct Wanted {
        sqlite3_stmt** statement;
        const char* sql;
    } wanted[] = {
        {&setStatement, "INSERT OR REPLACE INTO entries(key, value) VALUES(?1, ?2)"},
        {&deleteStatement, "DELETE FROM entries WHERE key = ?1"},
        {&beginStatement, "BEGIN IMMEDIATE"},
        {&commitStatement, "COMMIT"},
        {&rollbackStatement, "ROLLBACK"},
    };
    bool all = true;
    for (const Wanted& w : wanted)
        if (sqlite3_prepare_v3(db, w.sql, -1, SQLITE_PREPARE_PERSISTENT, w.statement, nullptr) != SQLITE_OK)
            all = false;
    return all;
}

void SqliteStore::CloseConnection() {
    for (sqlite3_stmt** s :
         {&setStatement, &deleteStatement, &beginStatement, &commitStatement, &rollbackStatement}) {
        sqlite3_finalize(*s);
        *s = nullptr;
    }
    if (db) sqlite3_close_v2(db);
    db = nullptr;
}

bool SqliteStore::MoveAside(std::string& error) {
    const std::string stamp = UtcNow("%Y%m%d-%H%M%S");
    std::filesystem::path target;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        std::string name =
            file.string() + ".damaged-" + stamp + (attempt ? "-" + std::to_string(attempt) : "");
        if (!AnyExists(name)) {
            target = name;
            break;
        }
    }
    if (target.empty()) {
        error = "no free name beside it";
        return false;
    }
    std::error_code ec;
    std::filesystem::rename(file, target, ec);
    if (ec && std::filesystem::exists(std::filesystem::symlink_status(file))) {
        error = ec.message();
        return false;
    }
    // Journal files belong to the damaged file: left behind, they would be replayed into the new one.
    // What is not a file there is no journal and stays.
    for (const char* suffix : JOURNAL_SUFFIXES) {
        std::filesystem::path from = Sibling(file, suffix);
        if (!std::filesystem::exists(std::filesystem::symlink_status(from, ec))) continue;
        if (!NotAFile(from, FileUse::Game).empty()) continue;
        std::filesystem::rename(from, Sibling(target, suffix), ec);
        if (ec) {
            error = "moved the file but not its journal " + from.string() + ": " + ec.message();
            return false;
        }
    }
    movedAside = target;
    realFile = file;  // a link that was moved aside no longer leads anywhere for the new file
    return true;
}

int SqliteStore::OpenConnection(const std::string& name, int flags, sqlite3** connection) const {
    const int rc = sqlite3_open_v2(name.c_str(), connection, flags, GuardedVfs());
    // Without its shared-memory file the log works only for a connection that holds the file
    // alone, which has to be said before its first read.
    if (rc == SQLITE_OK && exclusive)
        sqlite3_exec(*connection, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr);
    return rc;
}

bool SqliteStore::Rewrite(bool toWal, std::string& why) {
    const std::string copy = realFile.string() + ".rewrite";
    std::error_code ec;
    if (!NotAFile(copy, FileUse::Game).empty() || (std::filesystem::remove(copy, ec), ec)) {
        why = "the name " + copy + " is taken";
        return false;
    }
    // The file alone holds every commit: its log's name is taken by something that is no log.
    sqlite3* source = nullptr;
    bool done = sqlite3_open_v2((FileUri(realFile) + "?immutable=1").c_str(), &source,
                                SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                                GuardedVfs()) == SQLITE_OK;
    sqlite3_stmt* vacuum = nullptr;
    done = done && sqlite3_prepare_v2(source, "VACUUM INTO ?1", -1, &vacuum, nullptr) == SQLITE_OK;
    if (done) {
        sqlite3_bind_text(vacuum, 1, copy.c_str(), -1, SQLITE_TRANSIENT);
        done = sqlite3_step(vacuum) == SQLITE_DONE;
    }
    if (!done) why = source ? sqlite3_errmsg(source) : "out of memory";
    sqlite3_finalize(vacuum);
    sqlite3_close_v2(source);
    if (done && toWal) {
        sqlite3* target = nullptr;
        done = sqlite3_open_v2(copy.c_str(), &target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                               GuardedVfs()) == SQLITE_OK &&
               sqlite3_exec(target, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr) == SQLITE_OK;
        if (!done) why = target ? sqlite3_errmsg(target) : "out of memory";
        sqlite3_close_v2(target);
    }
    if (done) {
        // On the disk before it takes the place of the file.
        const int fd = ::open(copy.c_str(), O_RDONLY | O_CLOEXEC);
        done = fd >= 0 && ::fsync(fd) == 0;
        if (fd >= 0) ::close(fd);
        if (!done) why = "cannot sync " + copy;
    }
    if (done) {
        std::filesystem::rename(copy, realFile, ec);
        if (ec) why = ec.message();
        done = !ec;
    }
    if (!done) std::filesystem::remove(copy, ec);
    return done;
}

void SqliteStore::OpenInMemory() {
    CloseConnection();
    onDisk = false;
    readOnly = false;
    entries.clear();
}

}  // namespace eng

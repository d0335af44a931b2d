#include "engine/prefs/SqliteStore.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <fstream>
#include <limits>
#include <system_error>

#include "engine/core/FileCheck.h"
#include "engine/core/Log.h"
#include "engine/services/UtcTime.h"

namespace eng {
namespace {

constexpr const char* JOURNAL_SUFFIXES[] = {"-wal", "-shm", "-journal"};
// How long opening waits for another instance of the game that holds the write lock for a
// moment; start-up, not a frame.
constexpr int OPEN_WAIT_MS = 2000;
// How long a write waits for a lock: a write happens inside a frame, and one that cannot land
// now is kept in memory and tried again later.
constexpr int WRITE_WAIT_MS = 2;
// The last try at close, when nothing is drawn any more.
constexpr int CLOSE_WAIT_MS = 500;
// The one table of a settings file, as SQLite keeps its definition.
constexpr const char* TABLE_SQL = "CREATE TABLE entries(key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID";
constexpr const char* TABLE_SQL_IF_MISSING =
    "CREATE TABLE IF NOT EXISTS entries(key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID";

std::string Sibling(const std::filesystem::path& file, const char* suffix) {
    return file.string() + suffix;
}

bool IsOtherThanAFile(const char* path) {
    struct stat info {};
    return path && ::stat(path, &info) == 0 && !S_ISREG(info.st_mode);
}

// SQLite's own file layer, except that it takes nothing but files for files: a named pipe or a
// folder where a journal would be reads as no journal (opening a pipe to look for a journal
// would wait for ever), is never opened, and is never deleted.
sqlite3_vfs* BaseVfs() {
    static sqlite3_vfs* base = sqlite3_vfs_find(nullptr);
    return base;
}

int GuardedAccess(sqlite3_vfs*, const char* path, int flags, int* result) {
    if (flags == SQLITE_ACCESS_EXISTS && IsOtherThanAFile(path)) {
        *result = 0;
        return SQLITE_OK;
    }
    return BaseVfs()->xAccess(BaseVfs(), path, flags, result);
}

int GuardedOpen(sqlite3_vfs*, const char* path, sqlite3_file* out, int flags, int* outFlags) {
    if (IsOtherThanAFile(path)) {
        out->pMethods = nullptr;
        return SQLITE_CANTOPEN;
    }
    return BaseVfs()->xOpen(BaseVfs(), path, out, flags, outFlags);
}

int GuardedDelete(sqlite3_vfs*, const char* path, int syncDir) {
    if (IsOtherThanAFile(path)) return SQLITE_OK;
    return BaseVfs()->xDelete(BaseVfs(), path, syncDir);
}

const char* GuardedVfs() {
    static const char* name = [] {
        static sqlite3_vfs vfs = *BaseVfs();
        vfs.zName = "kurvo-files-only";
        vfs.pNext = nullptr;
        vfs.xAccess = GuardedAccess;
        vfs.xOpen = GuardedOpen;
        vfs.xDelete = GuardedDelete;
        return sqlite3_vfs_register(&vfs, 0) == SQLITE_OK ? vfs.zName : nullptr;
    }();
    return name;
}

// Whether the file is in the write-ahead-log format (false for a missing or foreign file).
bool InWalFormat(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    char header[20] = {};
    if (!in.read(header, sizeof header)) return false;
    return std::string_view(header, 16) == std::string_view("SQLite format 3\0", 16) && header[18] == 2;
}

bool AnyExists(const std::filesystem::path& base) {
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(base, ec))) return true;
    for (const char* suffix : JOURNAL_SUFFIXES)
        if (std::filesystem::exists(std::filesystem::symlink_status(Sibling(base, suffix), ec))) return true;
    return false;
}

// Errors that say the file cannot take writes at the moment, not that it is damaged.
bool CannotWriteNow(int primaryCode) {
    return primaryCode == SQLITE_READONLY || primaryCode == SQLITE_CANTOPEN || primaryCode == SQLITE_IOERR ||
           primaryCode == SQLITE_FULL;
}

// The file as an SQLite URI: the characters that URIs give a meaning are escaped.
std::string FileUri(const std::filesystem::path& file) {
    std::string uri = "file:";
    for (unsigned char c : file.string()) {
        if (c == '%' || c == '?' || c == '#' || c < 0x21 || c > 0x7e) {
            static constexpr char HEX[] = "0123456789ABCDEF";
            uri += '%';
            uri += HEX[c >> 4];
            uri += HEX[c & 0x0f];
        } else {
            uri += static_cast<char>(c);
        }
    }
    return uri;
}

void BindKey(sqlite3_stmt* statement, std::string_view key) {
    sqlite3_bind_text(statement, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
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
    // Names of journals taken by something else, said in one line once the file is open.
    std::string takenNames;
    auto taken = [&](const char* suffix) {
        const std::string name = Sibling(realFile, suffix);
        const std::string refused = NotAFile(name, FileUse::Game);
        if (!refused.empty()) takenNames += (takenNames.empty() ? "" : ", ") + name + " (" + refused + ")";
        return !refused.empty();
    };
    const bool walTaken = taken("-wal");
    const bool journalTaken = taken("-journal");
    const bool shmTaken = taken("-shm");
    useWal = journalTaken || (durability.journal == Journal::Wal && !walTaken);
    exclusive = useWal && shmTaken;

    std::string why;
    if (access == Access::ReadOnly || (walTaken && journalTaken)) {
        // Read what is there; this run writes nothing.
        const bool read = OpenReadOnly(why);
        std::map<std::string, Value, std::less<>> kept = std::move(entries);
        OpenInMemory();
        if (read) entries = std::move(kept);
        if (access == Access::ReadOnly) return;  // the caller says why
        Log::Engine("prefs", "settings file " + file.string() + " cannot keep its journal (" +
                                 Sibling(realFile, "-wal") + " and " + Sibling(realFile, "-journal") +
                                 " are not files); it is " + (read ? "read" : "left as it is") +
                                 ", and progress is not being written this run");
        return;
    }
    if (AnyExists(realFile) && InWalFormat(realFile) != useWal && (walTaken || journalTaken)) {
        // Switching the journal in place needs the journal that is not there.
        std::string rewriteWhy;
        if (!Rewrite(useWal, rewriteWhy))
            Log::Engine("prefs", "settings file " + file.string() + " could not change its journal (" +
                                     rewriteWhy + ")");
    }
    OpenResult result = TryOpen(file, why);
    if (result == OpenResult::Damaged) {
        std::string moveError;
        if (MoveAside(moveError)) {
            Log::Engine("prefs", "settings file " + file.string() + " " + why + "; moved aside to " +
                                     movedAside.string() + ", starting with empty settings");
            std::string again;
            result = TryOpen(file, again);
            if (result != OpenResult::Ok) why = again;
        } else {
            Log::Engine("prefs", "settings file " + file.string() + " " + why +
                                     " and could not be moved aside (" + moveError +
                                     "); it is left untouched and settings are kept in memory this run");
            OpenInMemory();
            return;
        }
    }
    switch (result) {
        case OpenResult::Ok:
            onDisk = true;
            if (!takenNames.empty() && !readOnly)
                Log::Engine("prefs",
                            "settings file " + file.string() + ": " + takenNames +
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
            return;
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
    OpenInMemory();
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
    int rc =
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

    // Read the file as it is before changing anything in it (the journal mode lives in its header).
    sqlite3_stmt* check = nullptr;
    rc = sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr);
    std::string verdict;
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(check)) == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(check, 0);
            if (verdict.empty() && text) verdict = reinterpret_cast<const char*>(text);
        }
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    std::string message = sqlite3_errmsg(db);
    sqlite3_finalize(check);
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

    const std::string setup =
        std::string("PRAGMA journal_mode=") + (useWal ? "WAL" : "DELETE") +
        ";PRAGMA synchronous=" + (durability.sync == Sync::Full ? "FULL" : "NORMAL") +
        ";CREATE TABLE IF NOT EXISTS entries(key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID;";
    char* error = nullptr;
    rc = sqlite3_exec(db, setup.c_str(), nullptr, nullptr, &error);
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

void SqliteStore::Report(std::string_view what) {
    Log::Engine("prefs", std::string(what));
}

bool SqliteStore::Step(sqlite3_stmt* statement) {
    if (!statement) return false;
    int rc = sqlite3_step(statement);
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return rc == SQLITE_DONE || rc == SQLITE_ROW;
}

void SqliteStore::Put(std::string_view key, std::optional<Value> value) {
    if (value) {
        auto it = entries.find(key);
        if (it == entries.end()) it = entries.emplace(std::string(key), Value{}).first;
        it->second = *value;
    } else if (auto it = entries.find(key); it != entries.end()) {
        entries.erase(it);
    }
    if (!onDisk) return;  // this run's settings live in memory only, as said at opening
    Batch batch;
    batch.emplace(std::string(key), std::move(value));
    if (groupDepth > 0) {
        group[std::string(key)] = std::move(batch.begin()->second);
        return;
    }
    Queue(std::move(batch));
}

void SqliteStore::Queue(Batch batch) {
    auto shares = [&](const Batch& other) {
        for (const auto& entry : batch)
            if (other.count(entry.first)) return true;
        return false;
    };
    // The unwritten batches that share a key with the new one become one batch with it, at the
    // place of the first: a key's later value must never land before its earlier one.
    auto first = std::find_if(unwritten.begin(), unwritten.end(), shares);
    if (first == unwritten.end()) {
        unwritten.push_back(std::move(batch));
    } else {
        for (auto it = std::next(first); it != unwritten.end();) {
            if (shares(*it)) {
                for (auto& entry : *it) (*first)[entry.first] = std::move(entry.second);
                it = unwritten.erase(it);
            } else {
                ++it;
            }
        }
        for (auto& entry : batch) (*first)[entry.first] = std::move(entry.second);
    }
    WriteUnwritten();
}

void SqliteStore::WriteUnwritten() {
    std::string why;
    for (auto it = unwritten.begin(); it != unwritten.end();) {
        if (WriteBatch(*it, why)) {
            it = unwritten.erase(it);
            continue;
        }
        // A lock costs a wait per try; the other batches would wait for the same lock.
        const int code = sqlite3_errcode(db) & 0xff;
        if (db && (code == SQLITE_BUSY || code == SQLITE_LOCKED)) break;
        ++it;
    }
    if (!unwritten.empty() && !failing) {
        failing = true;
        Report("cannot write settings to " + file.string() + " (" + why +
               "); the game goes on with the values it holds and tries the file again later");
    } else if (unwritten.empty() && failing) {
        failing = false;
        Report("settings written to " + file.string() + " again; nothing was lost");
    }
}

bool SqliteStore::WriteBatch(const Batch& batch, std::string& why) {
    if (!setStatement || !deleteStatement || !beginStatement || !commitStatement) {
        why = readOnly ? "the file may only be read" : "no connection to it";
        return false;
    }
    auto failed = [&] {
        why = sqlite3_errmsg(db);
        return false;
    };
    if (!Step(beginStatement)) return failed();
    for (const auto& [key, value] : batch) {
        sqlite3_stmt* statement = value ? setStatement : deleteStatement;
        BindKey(statement, key);
        if (value && std::holds_alternative<int32_t>(*value))
            sqlite3_bind_int(statement, 2, std::get<int32_t>(*value));
        else if (value && std::holds_alternative<std::string>(*value))
            sqlite3_bind_text(statement, 2, std::get<std::string>(*value).data(),
                              static_cast<int>(std::get<std::string>(*value).size()), SQLITE_TRANSIENT);
        if (!Step(statement)) {
            failed();
            Step(rollbackStatement);
            return false;
        }
    }
    if (!Step(commitStatement)) {
        failed();
        if (!sqlite3_get_autocommit(db)) Step(rollbackStatement);
        return false;
    }
    return true;
}

bool SqliteStore::RetryUnwritten() {
    if (unwritten.empty()) return true;
    if (readOnly) {
        // The file may have become writable (or its folder): a new connection can tell.
        sqlite3* fresh = nullptr;
        if (OpenConnection(file.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, &fresh) == SQLITE_OK &&
            sqlite3_db_readonly(fresh, "main") == 0 &&
            sqlite3_exec(fresh, TABLE_SQL_IF_MISSING, nullptr, nullptr, nullptr) == SQLITE_OK) {
            CloseConnection();
            db = fresh;
            fresh = nullptr;
            sqlite3_extended_result_codes(db, 1);
            sqlite3_busy_timeout(db, WRITE_WAIT_MS);
            readOnly = false;
            Prepare();
        }
        if (fresh) sqlite3_close_v2(fresh);
    }
    WriteUnwritten();
    return unwritten.empty();
}

void SqliteStore::SetInt(std::string_view key, int32_t value) {
    Put(key, Value{value});
}

void SqliteStore::SetString(std::string_view key, std::string_view value) {
    Put(key, Value{std::string(value)});
}

void SqliteStore::DeleteKey(std::string_view key) {
    Put(key, std::nullopt);
}

int32_t SqliteStore::GetInt(std::string_view key) {
    auto it = entries.find(key);
    return it != entries.end() && std::holds_alternative<int32_t>(it->second) ? std::get<int32_t>(it->second)
                                                                              : 0;
}

std::string SqliteStore::GetString(std::string_view key) {
    auto it = entries.find(key);
    return it != entries.end() && std::holds_alternative<std::string>(it->second)
               ? std::get<std::string>(it->second)
               : std::string();
}

bool SqliteStore::Has(std::string_view key) {
    return entries.find(key) != entries.end();
}

void SqliteStore::BeginGroup() {
    if (groupDepth++ == 0) group.clear();
}

void SqliteStore::CommitGroup() {
    assert(groupDepth > 0 && "CommitGroup without BeginGroup");
    if (groupDepth == 0 || --groupDepth > 0) return;
    if (group.empty()) return;
    Batch done = std::move(group);
    group.clear();
    Queue(std::move(done));
}

}  // namespace eng

#include "engine/prefs/SqliteStore.h"

#include <sqlite3.h>

#include <cassert>
#include <limits>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/services/UtcTime.h"

namespace eng {
namespace {

constexpr const char* JOURNAL_SUFFIXES[] = {"-wal", "-shm", "-journal"};
// The one table of a settings file, as SQLite keeps its definition.
constexpr const char* TABLE_SQL = "CREATE TABLE entries(key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID";

std::string Sibling(const std::filesystem::path& file, const char* suffix) {
    return file.string() + suffix;
}

bool AnyExists(const std::filesystem::path& base) {
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(base, ec))) return true;
    for (const char* suffix : JOURNAL_SUFFIXES)
        if (std::filesystem::exists(std::filesystem::symlink_status(Sibling(base, suffix), ec))) return true;
    return false;
}

void BindKey(sqlite3_stmt* statement, std::string_view key) {
    sqlite3_bind_text(statement, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
}

}  // namespace

SqliteStore::SqliteStore(std::filesystem::path path) : SqliteStore(std::move(path), Durability{}) {}

SqliteStore::SqliteStore(std::filesystem::path path, Durability d) : file(std::move(path)), durability(d) {
    std::string why;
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
            return;
        case OpenResult::Busy:
            Log::Engine("prefs", "settings file " + file.string() + " is in use by another program (" + why +
                                     "); settings are kept in memory this run");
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
    if (groupDepth > 0) {
        // A group that never reached its commit is incomplete; keep none of it.
        Report("a group of writes was still open at close; it is not kept");
        Step(rollbackStatement);
    }
    CloseConnection();
}

SqliteStore::OpenResult SqliteStore::TryOpen(const std::filesystem::path& path, std::string& why) {
    CloseConnection();
    const bool existed = AnyExists(path);
    int rc = sqlite3_open_v2(path.c_str(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        why = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        CloseConnection();
        if (existed) {
            why = "cannot be opened (" + why + ")";
            return OpenResult::Damaged;
        }
        return OpenResult::CannotCreate;
    }
    sqlite3_extended_result_codes(db, 1);
    // Another instance of the game may hold the write lock for a moment.
    sqlite3_busy_timeout(db, 2000);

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

    const std::string setup =
        std::string("PRAGMA journal_mode=") + (durability.journal == Journal::Wal ? "WAL" : "DELETE") +
        ";PRAGMA synchronous=" + (durability.sync == Sync::Full ? "FULL" : "NORMAL") +
        ";CREATE TABLE IF NOT EXISTS entries(key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID;";
    char* error = nullptr;
    rc = sqlite3_exec(db, setup.c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK || !Prepare()) {
        why = error ? error : sqlite3_errmsg(db);
        sqlite3_free(error);
        const int code = rc & 0xff;
        CloseConnection();
        if (code == SQLITE_BUSY || code == SQLITE_LOCKED) return OpenResult::Busy;
        if (!existed) return OpenResult::CannotCreate;
        why = "cannot be used (" + why + ")";
        return OpenResult::Damaged;
    }
    return OpenResult::Ok;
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
        {&getStatement, "SELECT value FROM entries WHERE key = ?1"},
        {&setStatement, "INSERT OR REPLACE INTO entries(key, value) VALUES(?1, ?2)"},
        {&deleteStatement, "DELETE FROM entries WHERE key = ?1"},
        {&beginStatement, "BEGIN IMMEDIATE"},
        {&commitStatement, "COMMIT"},
        {&rollbackStatement, "ROLLBACK"},
    };
    for (const Wanted& w : wanted)
        if (sqlite3_prepare_v3(db, w.sql, -1, SQLITE_PREPARE_PERSISTENT, w.statement, nullptr) != SQLITE_OK)
            return false;
    return true;
}

void SqliteStore::CloseConnection() {
    for (sqlite3_stmt** s : {&getStatement, &setStatement, &deleteStatement, &beginStatement,
                             &commitStatement, &rollbackStatement}) {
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
    for (const char* suffix : JOURNAL_SUFFIXES) {
        std::filesystem::path from = Sibling(file, suffix);
        if (!std::filesystem::exists(std::filesystem::symlink_status(from, ec))) continue;
        std::filesystem::rename(from, Sibling(target, suffix), ec);
        if (ec) {
            error = "moved the file but not its journal " + from.string() + ": " + ec.message();
            return false;
        }
    }
    movedAside = target;
    return true;
}

void SqliteStore::OpenInMemory() {
    CloseConnection();
    onDisk = false;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK &&
        sqlite3_exec(db, TABLE_SQL, nullptr, nullptr, nullptr) == SQLITE_OK && Prepare())
        return;
    Report("cannot even keep settings in memory");
    CloseConnection();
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

void SqliteStore::Write(sqlite3_stmt* statement, std::string_view key) {
    if (groupDepth > 0 && groupFailed) return;  // the group is lost already; none of it may land
    if (!statement) return;
    int rc = sqlite3_step(statement);
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    if (rc == SQLITE_DONE) return;
    Report("could not write '" + std::string(key) + "' to " + file.string() + ": " + sqlite3_errmsg(db));
    if (groupDepth > 0) groupFailed = true;
}

void SqliteStore::SetInt(std::string_view key, int32_t value) {
    if (!setStatement) return;
    BindKey(setStatement, key);
    sqlite3_bind_int(setStatement, 2, value);
    Write(setStatement, key);
}

void SqliteStore::SetString(std::string_view key, std::string_view value) {
    if (!setStatement) return;
    BindKey(setStatement, key);
    sqlite3_bind_text(setStatement, 2, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    Write(setStatement, key);
}

void SqliteStore::DeleteKey(std::string_view key) {
    if (!deleteStatement) return;
    BindKey(deleteStatement, key);
    Write(deleteStatement, key);
}

int32_t SqliteStore::GetInt(std::string_view key) {
    if (!getStatement) return 0;
    BindKey(getStatement, key);
    int32_t result = 0;
    if (sqlite3_step(getStatement) == SQLITE_ROW && sqlite3_column_type(getStatement, 0) == SQLITE_INTEGER) {
        sqlite3_int64 v = sqlite3_column_int64(getStatement, 0);
        // A value out of range can only come from outside the game; it reads as missing.
        if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max())
            result = static_cast<int32_t>(v);
    }
    sqlite3_reset(getStatement);
    sqlite3_clear_bindings(getStatement);
    return result;
}

std::string SqliteStore::GetString(std::string_view key) {
    if (!getStatement) return {};
    BindKey(getStatement, key);
    std::string result;
    if (sqlite3_step(getStatement) == SQLITE_ROW && sqlite3_column_type(getStatement, 0) == SQLITE_TEXT) {
        const unsigned char* text = sqlite3_column_text(getStatement, 0);
        result.assign(reinterpret_cast<const char*>(text),
                      static_cast<size_t>(sqlite3_column_bytes(getStatement, 0)));
    }
    sqlite3_reset(getStatement);
    sqlite3_clear_bindings(getStatement);
    return result;
}

bool SqliteStore::Has(std::string_view key) {
    if (!getStatement) return false;
    BindKey(getStatement, key);
    bool found = sqlite3_step(getStatement) == SQLITE_ROW;
    sqlite3_reset(getStatement);
    sqlite3_clear_bindings(getStatement);
    return found;
}

void SqliteStore::BeginGroup() {
    if (groupDepth++ > 0) return;
    groupFailed = false;
    if (!Step(beginStatement)) {
        Report("could not start a group of writes in " + file.string() + ": " +
               (db ? sqlite3_errmsg(db) : "no connection"));
        groupFailed = true;
    }
}

void SqliteStore::CommitGroup() {
    assert(groupDepth > 0 && "CommitGroup without BeginGroup");
    if (groupDepth == 0 || --groupDepth > 0) return;
    if (groupFailed) {
        // Some write of the group failed: undo the others so the group stays all or none.
        if (db && !sqlite3_get_autocommit(db)) Step(rollbackStatement);
        Report("a group of writes to " + file.string() + " failed and was not kept");
        return;
    }
    if (!Step(commitStatement)) {
        Report("could not commit a group of writes to " + file.string() + ": " + sqlite3_errmsg(db));
        if (!sqlite3_get_autocommit(db)) Step(rollbackStatement);
    }
}

}  // namespace eng

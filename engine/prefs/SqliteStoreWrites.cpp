// The settings store's reads and writes: the entries in memory, the batches that have not landed
// yet and the transactions that take them to the file. Opening the file is SqliteStore.cpp.
#include "engine/prefs/SqliteStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <cassert>

#include "engine/core/Log.h"

namespace eng {
namespace {

// The value column has no declared type, so SQLite converts nothing: the integer 5 and the text
// "5" are kept as different kinds.
constexpr const char* TABLE_SQL_IF_MISSING =
    "CREATE TABLE IF NOT EXISTS entries(key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID";

// The key is parameter 1 and the value parameter 2. The length is passed because a view need not
// end in a zero byte, and SQLITE_TRANSIENT makes SQLite copy the bytes.
void BindKey(sqlite3_stmt* statement, std::string_view key) {
    sqlite3_bind_text(statement, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
}

}  // namespace

void SqliteStore::Report(std::string_view what) {
    Log::Engine("prefs", std::string(what));
}

// The statement is reset and its bindings cleared on failure too, so it can be used again and no
// value leaks into the next entry.
bool SqliteStore::Step(sqlite3_stmt* statement) {
    if (!statement) return false;
    int rc = sqlite3_step(statement);
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return rc == SQLITE_DONE || rc == SQLITE_ROW;
}

// Memory changes before the file is tried, so a read sees the new value at once, even inside an
// open group or after a failed write.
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
        // A later write to the same key in the group replaces the earlier one, so only the last
        // value reaches the file.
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
        // With {a=1} and {b=1} waiting, a new {a=2, b=2} joins both into one batch. Whole batches
        // are merged, never single keys, so a group still lands in one transaction.
        for (auto it = std::next(first); it != unwritten.end();) {
            if (shares(*it)) {
                for (auto& entry : *it) (*first)[entry.first] = std::move(entry.second);
                it = unwritten.erase(it);
            } else {
                ++it;
            }
        }
        // The new values go in last, over any older ones for the same keys.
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
        // The code was cut to its low byte because extended codes carry detail above it:
        // SQLITE_BUSY_SNAPSHOT, 517, counts as SQLITE_BUSY, 5.
        if (db && (code == SQLITE_BUSY || code == SQLITE_LOCKED)) break;
        ++it;
    }
    // The flag limits the log to one line per run of failures. It is cleared only when no batch is
    // left, so a partial success reports nothing.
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
            // The message is taken before the rollback, which would replace it with its own
            // result.
            failed();
            Step(rollbackStatement);
            return false;
        }
    }
    if (!Step(commitStatement)) {
        failed();
        // A commit refused by a lock leaves the transaction open, and the next begin would then
        // fail. Some errors make SQLite roll back by itself; autocommit is then on again and there
        // is nothing to undo.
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
        // SQLite may open a write-protected file for reading although writing was asked for, so a
        // successful open alone proves nothing.
        if (OpenConnection(file.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, &fresh) == SQLITE_OK &&
            sqlite3_db_readonly(fresh, "main") == 0 &&
            sqlite3_exec(fresh, TABLE_SQL_IF_MISSING, nullptr, nullptr, nullptr) == SQLITE_OK) {
            // The old connection is given up only once the new one has passed every test.
            CloseConnection();
            db = fresh;
            // Cleared so that the close below touches only a connection that was not adopted.
            fresh = nullptr;
            sqlite3_extended_result_codes(db, 1);
            sqlite3_busy_timeout(db, WRITE_WAIT_MS);
            readOnly = false;
            // Prepared statements belong to one connection, so they are made anew before the held
            // batches are written.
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

// A missing key and an entry of another kind both read as 0; Has tells a missing key from a stored
// 0.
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
    // After two BeginGroup calls the first commit lowers the depth to 1 and returns; the second
    // reaches 0 and queues everything. Where asserts are compiled out, an unmatched call leaves
    // the depth at 0.
    if (groupDepth == 0 || --groupDepth > 0) return;
    if (group.empty()) return;
    Batch done = std::move(group);
    // A moved-from map is valid but its content is unspecified, so it is emptied explicitly.
    group.clear();
    Queue(std::move(done));
}

}  // namespace eng

// The settings store kept in one SQLite file.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/prefs/KeyValueStore.h"

struct sqlite3;
struct sqlite3_stmt;

namespace eng {

// Every write outside a group is its own committed transaction; a group (BeginGroup ..
// CommitGroup, nested or not) is one transaction, so after a crash it is all there or none.
//
// Opening never fails: a missing file starts empty; a file that cannot be opened, is not a
// database, fails its integrity check or holds anything but the game's own table is renamed to a
// fresh "<name>.damaged-<time>" (with its journal files) and the store starts empty. If no file
// can be used at all (the folder is not writable, another process holds the file), the store
// lives in memory for this run. Each of these cases writes one "[prefs] ..." line on stderr.
class SqliteStore : public KeyValueStore {
public:
    // How commits reach the disk. The default, a write-ahead log synced at checkpoints, makes
    // every commit atomic and keeps it when the program dies, without waiting for the disk on
    // each write; only a power cut can undo the commits since the last checkpoint, and never
    // leaves a torn file. Syncing every commit (Full) made one write wait 0.15 to 3 ms on this
    // machine's shared disk, too long for a write made on the main thread in a frame. The other
    // settings exist to measure against (bench/services_bench.cpp).
    enum class Journal { Wal, Delete };
    enum class Sync { Normal, Full };
    struct Durability {
        Journal journal = Journal::Wal;
        Sync sync = Sync::Normal;
    };

    explicit SqliteStore(std::filesystem::path file);
    SqliteStore(std::filesystem::path file, Durability durability);
    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    void SetInt(std::string_view key, int32_t value) override;
    int32_t GetInt(std::string_view key) override;
    void SetString(std::string_view key, std::string_view value) override;
    std::string GetString(std::string_view key) override;
    bool Has(std::string_view key) override;
    void DeleteKey(std::string_view key) override;
    void BeginGroup() override;
    void CommitGroup() override;

    // False when the values of this run are kept in memory only.
    bool OnDisk() const { return onDisk; }
    // Where a damaged file was moved to when this store opened; empty if nothing was moved.
    const std::filesystem::path& MovedAsideTo() const { return movedAside; }
    const std::filesystem::path& File() const { return file; }

private:
    enum class OpenResult { Ok, Damaged, Busy, CannotCreate };
    OpenResult TryOpen(const std::filesystem::path& path, std::string& why);
    bool MoveAside(std::string& error);
    void OpenInMemory();
    // True when the file holds nothing but the settings table exactly as the game makes it.
    bool HoldsOnlyItsTable(std::string& why);
    bool Prepare();
    void CloseConnection();
    bool Step(sqlite3_stmt* statement);
    void Write(sqlite3_stmt* statement, std::string_view key);
    void Report(std::string_view what);

    std::filesystem::path file;
    Durability durability;
    std::filesystem::path movedAside;
    sqlite3* db = nullptr;
    sqlite3_stmt* getStatement = nullptr;
    sqlite3_stmt* setStatement = nullptr;
    sqlite3_stmt* deleteStatement = nullptr;
    sqlite3_stmt* beginStatement = nullptr;
    sqlite3_stmt* commitStatement = nullptr;
    sqlite3_stmt* rollbackStatement = nullptr;
    int groupDepth = 0;
    bool groupFailed = false;
    bool onDisk = false;
};

}  // namespace eng

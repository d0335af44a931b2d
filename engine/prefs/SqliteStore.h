// The settings store kept in one SQLite file.
#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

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
// A sound file that may only be read (a read-only file or folder) is read, never moved aside.
// Something that is not a file where the file should be (a named pipe, a folder) is left as it
// is and the run plays in memory; a link to a file is followed, and the journals are those
// beside the file it leads to. A journal name taken by something that is not a file makes the
// store keep its commits in the other journal (a rollback journal instead of the write-ahead
// log, or the log without its shared-memory file); when neither can be kept, the file is read
// and the run plays in memory.
//
// The entries are read once, at opening, and kept in memory; reads never wait for the disk. A
// write that the file does not take (read-only, locked by another program, a full disk) is kept
// in memory with the others, so the run goes on with every value it wrote; the store says so in
// one line, tries again at each later write and at RetryUnwritten, and waits only a few
// milliseconds for a lock, so that a write never holds up a frame.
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

    // ReadOnly: another copy of the game is writing the file; it is read and nothing is written.
    enum class Access { ReadWrite, ReadOnly };

    explicit SqliteStore(std::filesystem::path file);
    SqliteStore(std::filesystem::path file, Durability durability, Access access = Access::ReadWrite);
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
    // Whether some writes are held in memory because the file did not take them.
    bool HasUnwritten() const { return !unwritten.empty(); }
    // Tries the held writes again (reopening a file that could only be read); true when none
    // is left.
    bool RetryUnwritten();
    // Where a damaged file was moved to when this store opened; empty if nothing was moved.
    const std::filesystem::path& MovedAsideTo() const { return movedAside; }
    const std::filesystem::path& File() const { return file; }

private:
    // An entry as read: an integer, a text, or something else the game never writes (present,
    // but read as missing by both kinds).
    using Value = std::variant<std::monostate, int32_t, std::string>;
    // Writes that land together; an empty value deletes the key.
    using Batch = std::map<std::string, std::optional<Value>, std::less<>>;

    // How long a write waits for a lock: a write happens inside a frame, and one that cannot land
    // now is kept in memory and tried again later.
    static constexpr int WRITE_WAIT_MS = 2;

    enum class OpenResult { Ok, Damaged, Busy, Unavailable, CannotCreate };
    OpenResult TryOpen(const std::filesystem::path& path, std::string& why);
    // After the connection is open: nothing when the file is sound and holds only its table, or
    // what opening came to (the connection closed, or the file read only).
    std::optional<OpenResult> RefuseUnsound(bool existed, std::string& why);
    // SQLite's result of the file's integrity check, its first line and SQLite's message.
    int IntegrityCheck(std::string& verdict, std::string& message);
    // The journal mode, the sync and the table of a sound file that can be written.
    OpenResult SetUpForWriting(bool existed, std::string& why);
    // Both journal names are taken, or another copy of the game writes the file: the entries
    // are read and nothing is written this run.
    void ReadWithoutWriting(Access access);
    // A damaged file is moved aside and a new one opened; false when it could not be moved and
    // the run plays in memory.
    bool MoveAsideAndReopen(OpenResult& result, std::string& why);
    // The lines opening says: on disk with a journal name taken, or a file that may only be read.
    void ReportOpened(const std::string& takenNames, const std::string& why);
    void ReportInMemory(OpenResult result, const std::string& why);
    // Opens the file for reading only; false when even that fails.
    bool OpenReadOnly(std::string& why);
    // The opened file passes its integrity check, holds only its table, and its entries are read.
    bool ReadOnlyFileHolds(std::string& why);
    bool MoveAside(std::string& error);
    // Copies the file into one of the other journal format, in place, when switching by the
    // journal itself is impossible because its name is taken by something that is not a file.
    bool Rewrite(bool toWal, std::string& why);
    int OpenConnection(const std::string& name, int flags, sqlite3** connection) const;
    void OpenInMemory();
    // True when the file holds nothing but the settings table exactly as the game makes it.
    bool HoldsOnlyItsTable(std::string& why);
    bool LoadEntries(std::string& why);
    bool Prepare();
    void CloseConnection();
    bool Step(sqlite3_stmt* statement);
    void Put(std::string_view key, std::optional<Value> value);
    // Adds a batch to the unwritten ones (merged with any that shares a key, so that the batches
    // stay disjoint and may land in any order) and writes what it can.
    void Queue(Batch batch);
    void WriteUnwritten();
    bool WriteBatch(const Batch& batch, std::string& why);
    void Report(std::string_view what);

    std::filesystem::path file;
    // The file behind any link: SQLite keeps the journals beside it.
    std::filesystem::path realFile;
    Durability durability;
    // The journal the store keeps commits in, and whether it holds the file for itself (a
    // write-ahead log without its shared-memory file).
    bool useWal = true;
    bool exclusive = false;
    std::filesystem::path movedAside;
    sqlite3* db = nullptr;
    sqlite3_stmt* setStatement = nullptr;
    sqlite3_stmt* deleteStatement = nullptr;
    sqlite3_stmt* beginStatement = nullptr;
    sqlite3_stmt* commitStatement = nullptr;
    sqlite3_stmt* rollbackStatement = nullptr;
    std::map<std::string, Value, std::less<>> entries;
    Batch group;
    std::vector<Batch> unwritten;
    int groupDepth = 0;
    bool onDisk = false;
    bool readOnly = false;
    // A failed write was reported and nothing has landed since.
    bool failing = false;
};

}  // namespace eng

// Cost of one committed settings write (the game writes at the moment a value changes), with the
// store's chosen durability and the alternatives it was chosen against, and of a group of writes.
// Chosen: WAL journal, synchronous=NORMAL (atomic commits that survive the program being killed;
// the log is synced at checkpoints). WAL with FULL syncs every commit: about 0.15 ms on an idle
// disk here, but up to 3 ms while other programs use the disk. The rollback journal (DELETE, FULL)
// makes and removes a journal file and syncs two or three times per commit: about 1 to 17 ms.
// The file lives in a folder on the same disk as the player's data folder (KURVO_BENCH_DIR, else
// the system's temporary folder).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "KurvoConfig.h"
#include "engine/prefs/SqliteStore.h"
#include "engine/prefs/TamperCheckedStore.h"
#include "engine/services/Analytics.h"

namespace {
namespace fs = std::filesystem;

fs::path BenchFolder() {
    const char* chosen = std::getenv("KURVO_BENCH_DIR");
    fs::path folder =
        chosen && *chosen ? fs::path(chosen) : fs::temp_directory_path() / "kurvo-services-bench";
    fs::create_directories(folder);
    return folder;
}

void RemoveStore(const fs::path& file) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(file.string() + suffix);
}

void CommittedWrite(benchmark::State& state, eng::SqliteStore::Durability durability) {
    const fs::path file = BenchFolder() / "bench-settings.db";
    RemoveStore(file);
    {
        eng::SqliteStore store(file, durability);
        int32_t value = 0;
        for (auto _ : state) store.SetInt("EarnedCoins", ++value);
    }
    RemoveStore(file);
}

void BM_CommittedWrite_WalFull(benchmark::State& s) {
    CommittedWrite(s, {eng::SqliteStore::Journal::Wal, eng::SqliteStore::Sync::Full});
}
void BM_CommittedWrite_WalNormal(benchmark::State& s) {
    CommittedWrite(s, {eng::SqliteStore::Journal::Wal, eng::SqliteStore::Sync::Normal});
}
void BM_CommittedWrite_DeleteFull(benchmark::State& s) {
    CommittedWrite(s, {eng::SqliteStore::Journal::Delete, eng::SqliteStore::Sync::Full});
}

// One stored value of the game with the chosen settings: the value, its digest and its salt
// index in one group.
void BM_GroupOfThreeWrites(benchmark::State& state) {
    const fs::path file = BenchFolder() / "bench-group.db";
    RemoveStore(file);
    {
        eng::SqliteStore store(file);
        int32_t value = 0;
        for (auto _ : state) {
            eng::WriteGroup group(store);
            store.SetInt("EarnedCoins", ++value);
            store.SetString("EarnedCoins_encryption_check", "0123456789abcdef0123456789abcdef");
            store.SetInt("EarnedCoins_used_key", value % 3);
        }
    }
    RemoveStore(file);
}

// The same through the tamper-checked layer the game stores its progress with (digest included).
void BM_TamperCheckedWrite(benchmark::State& state) {
    const fs::path file = BenchFolder() / "bench-checked.db";
    RemoveStore(file);
    {
        eng::SqliteStore store(file);
        const auto& salts = kurvo::config::TAMPER_SALTS;
        eng::TamperCheckedStore checked(store, kurvo::config::TAMPER_PRIVATE_TEXT,
                                        eng::TamperCheckedStore::Salts{salts[0], salts[1], salts[2]});
        int32_t value = 0;
        for (auto _ : state) checked.SetInt("EarnedCoins", ++value);
    }
    RemoveStore(file);
}

void BM_Read(benchmark::State& state) {
    const fs::path file = BenchFolder() / "bench-read.db";
    RemoveStore(file);
    {
        eng::SqliteStore store(file);
        store.SetInt("EarnedCoins", 130);
        for (auto _ : state) benchmark::DoNotOptimize(store.GetInt("EarnedCoins"));
    }
    RemoveStore(file);
}

void BM_AnalyticsEvent(benchmark::State& state) {
    const fs::path file = BenchFolder() / "bench-analytics.jsonl";
    fs::remove(file);
    {
        eng::AnalyticsClient client(file);
        for (auto _ : state) client.LogEvent("CarPurchased", "CarIndex", 7);
    }
    fs::remove(file);
}

}  // namespace

BENCHMARK(BM_CommittedWrite_WalNormal)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CommittedWrite_WalFull)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CommittedWrite_DeleteFull)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GroupOfThreeWrites)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TamperCheckedWrite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Read)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AnalyticsEvent)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();

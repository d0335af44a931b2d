// A settings file damaged on disk: the store must open (on defaults if it has to), keep the damaged
// file aside, read and write without crashing. A file that opens as it is then carries a game:
// whatever progress it holds, with checks that hold or not, is played from.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/prefs/SqliteStore.h"
#include "tests/fuzz/FuzzGame.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fs::path folder = [] {
        // A memory-backed folder where there is one: the disk's syncs would set the pace otherwise.
        std::error_code ec;
        const fs::path base =
            fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string pattern = (base / "kurvo-fuzz-settings-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        return fs::path(pattern);
    }();
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) fs::remove_all(entry.path(), ec);
    const fs::path file = folder / "settings.db";
    {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    eng::SqliteStore store(file);
    // Played first, on the file as it was given; a damaged file starts empty, which the suite plays.
    bool holdsProgress = false;
    for (const char* key : {"GameFirstRun", "CurrentRoundIndex", "CurrentLevelNumber", "PlayerCarIndex",
                            "PlayerCarColorIndex", "EarnedCoins", "TotalGameWon"})
        holdsProgress = holdsProgress || store.Has(key);
    if (store.OnDisk() && store.MovedAsideTo().empty() && holdsProgress)
        fuzz::PlayOnProgress(store, folder / "data", nullptr);
    // The keys of the game's own progress, read as both kinds, then a write that must stick.
    for (const char* key :
         {"EarnedCoins", "EarnedCoins_encryption_check", "EarnedCoins_used_key", "HumanPlayerName", ""}) {
        (void)store.GetInt(key);
        (void)store.GetString(key);
        (void)store.Has(key);
    }
    store.SetInt("EarnedCoins", 120);
    store.SetString("HumanPlayerName", "Racer");
    if (store.GetInt("EarnedCoins") != 120 || store.GetString("HumanPlayerName") != "Racer") std::abort();
    // A damaged file is kept aside, never overwritten.
    if (!store.MovedAsideTo().empty() && !fs::exists(store.MovedAsideTo())) std::abort();
    return 0;
}

// Not a benchmark: bench/run's helper. Puts a round index (and optionally a level) into a data
// folder's settings through the game's own storage, so that `kurvo --data-dir DIR` starts there:
//   store_progress DIR ROUND_INDEX [LEVEL]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/prefs/SqliteStore.h"
#include "engine/services/PlatformServices.h"
#include "game/data/DataStorage.h"

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: store_progress DIR ROUND_INDEX [LEVEL]\n");
        return 2;
    }
    char* end = nullptr;
    const long round = std::strtol(argv[2], &end, 10);
    if (*end || round < 0 || round > 2) {
        std::fprintf(stderr, "store_progress: ROUND_INDEX must be 0, 1 or 2\n");
        return 2;
    }
    long level = 0;
    if (argc == 4) {
        level = std::strtol(argv[3], &end, 10);
        if (*end || level < 1) {
            std::fprintf(stderr, "store_progress: LEVEL must be 1 or more\n");
            return 2;
        }
    }
    const std::filesystem::path folder = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    eng::SqliteStore store(folder / eng::PlatformServices::SETTINGS_FILE);
    kurvo::DataStorage::Use(store);
    kurvo::DataStorage::StoreCurrentRoundIndex(static_cast<int>(round));
    if (level > 0) kurvo::DataStorage::StoreCurrentLevelNumber(static_cast<int>(level));
    kurvo::DataStorage::Detach();
    return 0;
}

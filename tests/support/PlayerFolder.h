// A player's data folder with progress in it: what a whole run on it must read and build on.
#pragma once
#include <filesystem>

#include "engine/prefs/SqliteStore.h"
#include "game/data/DataStorage.h"

namespace test {

inline void StoreProgress(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    eng::SqliteStore store(folder / "settings.db");
    kurvo::DataStorage::Use(store);
    kurvo::DataStorage::StoreGameFirstRunStatus(0);
    kurvo::DataStorage::StoreEarnedCoins(500);
    kurvo::DataStorage::StoreCurrentRoundIndex(1);
    kurvo::DataStorage::StoreCurrentLevelNumber(3);
    kurvo::DataStorage::Detach();
}

}  // namespace test

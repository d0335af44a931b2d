#pragma once
#include <string>
#include <string_view>

namespace eng {
class KeyValueStore;
}

namespace kurvo {

// Everything the game remembers between runs, each value with its own Store/Retrieve pair.
// Values go through the tamper-checked layer: a value that fails its check reads as its default.
// Nothing is cached; every Retrieve reads the store again. A number outside the range the game
// gives it (car 0..15, colour -1..60, coins and wins from 0, round 0..2, level from 1)
// reads as its default too, and says so once on stderr.
class DataStorage {
public:
    DataStorage() = delete;

    // Points every later call at this settings store; the caller keeps it alive until the next
    // Use or Detach. Until then values live in memory only, for this run.
    static void Use(eng::KeyValueStore& store);
    // Back to a fresh in-memory store.
    static void Detach();

    static void StorePlayerCarIndex(int carIndex);
    static int RetrievePlayerCarIndex();
    static void StorePlayerCarColorIndex(int colorIndex);
    static int RetrievePlayerCarColorIndex();
    static void StoreHumanPlayerName(std::string_view playerName);
    static std::string RetrieveHumanPlayerName();
    static void StoreEarnedCoins(int coins);
    static int RetrieveEarnedCoins();
    static void StoreTotalGameWon(int won);
    static int RetrieveTotalGameWon();
    static void StoreCurrentRoundIndex(int roundIndex);
    static int RetrieveCurrentRoundIndex();
    static void StoreCurrentLevelNumber(int levelNumber);
    static int RetrieveCurrentLevelNumber();
    static void StoreEnableSounds(int flag);
    static int RetrieveEnableSounds();
    static void StoreEnableMusic(int flag);
    static int RetrieveEnableMusic();
    static void StoreEnableVibrate(int flag);
    static int RetrieveEnableVibrate();
    static void StoreCarLockStatus(int carIndex, int status);
    static int RetrieveCarLockStatus(int carIndex);
    static void StoreGameFirstRunStatus(int status);
    static int RetrieveGameFirstRunStatus();

    // Whether a stored number under this key is one the game can have written: inside its range,
    // or for keys without one, inside 32 bits.
    static bool InRange(std::string_view key, long long value);

    // The key of one car's lock status: the prefix and the car index in decimal.
    static std::string CarLockStatusKey(int carIndex);
};

}  // namespace kurvo

/*
 * Saves and loads the game's progress through one shared checking layer over a key-value store.
 * The public pairs only choose the key and the default; numbers pass through Read and Write, the
 * player name goes to the layer directly. Ranges are applied on reading, not on writing. Use
 * should come before the first access, because otherwise the layer is built over memory and values
 * written there are not carried over to a store given later.
 */
#include "game/data/DataStorage.h"

#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>

#include "KurvoConfig.h"
#include "engine/core/Log.h"
#include "engine/prefs/MemoryStore.h"
#include "engine/prefs/TamperCheckedStore.h"
#include "game/data/DataCollection.h"
#include "game/data/GameConstants.h"

namespace kurvo {
namespace {

// The order of the members matters: they are destroyed in reverse, so the layer goes before the
// fallback store it may be built on.
struct Storage {
    eng::MemoryStore fallback;
    std::unique_ptr<eng::TamperCheckedStore> layer;
    // The out-of-range value last reported per key, so that each is said once, not on every read.
    std::map<std::string, int, std::less<>> reported;
};

// The values a stored number can take when the game wrote it. A check can hold for anything
// (its secrets ship in every build), so each value is also held to its range where it is read.
struct Range {
    // A view, not a copy, so it has to point at text that lives as long as the table, as the
    // constants do.
    std::string_view key;
    // Both ends are allowed values.
    int low, high;
};
constexpr int INT_MAX_VALUE = std::numeric_limits<int>::max();
// Keys not listed here, such as the sound switch and the per-car lock statuses, are returned by
// Read whatever their number. The default given by each matching Retrieve should lie inside its
// row, as Read returns it without another test.
constexpr Range RANGES[] = {
    {GameConstants::PLAYERPREF_PLAYER_CAR_INDEX, 0, GameConstants::TOTAL_GAME_CARS - 1},
    {GameConstants::PLAYERPREF_PLAYER_CAR_COLOR_INDEX, GameConstants::NO_COLOR,
     DataCollection::CAR_COLOR_OPTION_COUNT - 1},
    {GameConstants::PLAYERPREF_EARNED_COINS, 0, INT_MAX_VALUE},
    {GameConstants::PLAYERPREF_TOTAL_GAME_WON, 0, INT_MAX_VALUE},
    {GameConstants::PLAYERPREF_CURRENT_ROUND_INDEX, 0, GameConstants::TOTAL_LEVEL_ROUNDS - 1},
    {GameConstants::PLAYERPREF_CURRENT_LEVEL_NUMBER, 1, INT_MAX_VALUE},
};

const Range* RangeOf(std::string_view key) {
    for (const Range& r : RANGES)
        if (r.key == key) return &r;
    return nullptr;
}

Storage& State() {
    // Built on the first call, so it is ready even if another static object's constructor asks for
    // it.
    static Storage storage;
    return storage;
}

void Install(eng::KeyValueStore& store) {
    const auto& salts = config::TAMPER_SALTS;
    State().layer = std::make_unique<eng::TamperCheckedStore>(
        store, config::TAMPER_PRIVATE_TEXT, eng::TamperCheckedStore::Salts{salts[0], salts[1], salts[2]});
}

// The layer is built with the full salt table before the first Store or Retrieve reaches it.
eng::TamperCheckedStore& Layer() {
    Storage& state = State();
    // True only if neither Use nor Detach has run, since both install a layer; the notice
    // therefore appears at most once.
    if (!state.layer) {
        std::fprintf(stderr, "[data] no settings store given; progress is kept in memory for this run\n");
        Install(state.fallback);
    }
    return *state.layer;
}

// An out-of-range number is replaced only in the result and stays in the store. A stored car index
// of 16, for instance, is outside 0..15 and reads as 0.
int Read(std::string_view key, int defaultValue) {
    const int value = Layer().GetInt(key, defaultValue);
    const Range* range = RangeOf(key);
    if (!range || (value >= range->low && value <= range->high)) return value;
    // Inserts only if the key is new; otherwise the earlier value stays for the comparison.
    // Reading 16 twice logs once, a later 99 logs again, and a return to 16 logs once more because
    // only the last value is kept.
    auto [it, fresh] = State().reported.try_emplace(std::string(key), value);
    if (fresh || it->second != value) {
        it->second = value;
        eng::Log::Engine("data", "stored " + std::string(key) + " " + std::to_string(value) + " is outside " +
                                     std::to_string(range->low) + ".." + std::to_string(range->high) +
                                     "; it reads as " + std::to_string(defaultValue));
    }
    return defaultValue;
}
// Takes the value as given, so a caller that passes one outside its range will get the default
// back from Read.
void Write(std::string_view key, int value) {
    Layer().SetInt(key, value);
}

}  // namespace

void DataStorage::Use(eng::KeyValueStore& store) {
    // Reports belong to the old store; without this, the same bad value in the new one would go
    // unmentioned.
    State().reported.clear();
    Install(store);
}

void DataStorage::Detach() {
    Storage& state = State();
    state.reported.clear();
    // Assigned in place, so a layer already built on the fallback still refers to a live object
    // until Install replaces it.
    state.fallback = eng::MemoryStore();
    Install(state.fallback);
}

void DataStorage::StorePlayerCarIndex(int carIndex) {
    Write(GameConstants::PLAYERPREF_PLAYER_CAR_INDEX, carIndex);
}
int DataStorage::RetrievePlayerCarIndex() {
    return Read(GameConstants::PLAYERPREF_PLAYER_CAR_INDEX, 0);
}

void DataStorage::StorePlayerCarColorIndex(int colorIndex) {
    Write(GameConstants::PLAYERPREF_PLAYER_CAR_COLOR_INDEX, colorIndex);
}
int DataStorage::RetrievePlayerCarColorIndex() {
    // The default is itself in range, so an unset colour and a rejected one both come back as
    // NO_COLOR.
    return Read(GameConstants::PLAYERPREF_PLAYER_CAR_COLOR_INDEX, GameConstants::NO_COLOR);
}

void DataStorage::StoreHumanPlayerName(std::string_view playerName) {
    Layer().SetString(GameConstants::PLAYERPREF_HUMAN_PLAYER_NAME, playerName);
}
std::string DataStorage::RetrieveHumanPlayerName() {
    return Layer().GetString(GameConstants::PLAYERPREF_HUMAN_PLAYER_NAME, GameConstants::DEFAULT_PLAYER_NAME);
}

void DataStorage::StoreEarnedCoins(int coins) {
    Write(GameConstants::PLAYERPREF_EARNED_COINS, coins);
}
int DataStorage::RetrieveEarnedCoins() {
    return Read(GameConstants::PLAYERPREF_EARNED_COINS, 0);
}

void DataStorage::StoreTotalGameWon(int won) {
    Write(GameConstants::PLAYERPREF_TOTAL_GAME_WON, won);
}
int DataStorage::RetrieveTotalGameWon() {
    return Read(GameConstants::PLAYERPREF_TOTAL_GAME_WON, 0);
}

void DataStorage::StoreCurrentRoundIndex(int roundIndex) {
    Write(GameConstants::PLAYERPREF_CURRENT_ROUND_INDEX, roundIndex);
}
int DataStorage::RetrieveCurrentRoundIndex() {
    return Read(GameConstants::PLAYERPREF_CURRENT_ROUND_INDEX, 0);
}

void DataStorage::StoreCurrentLevelNumber(int levelNumber) {
    Write(GameConstants::PLAYERPREF_CURRENT_LEVEL_NUMBER, levelNumber);
}
int DataStorage::RetrieveCurrentLevelNumber() {
    // Levels count from 1, so 0 would fall outside the range of this key.
    return Read(GameConstants::PLAYERPREF_CURRENT_LEVEL_NUMBER, 1);
}

void DataStorage::StoreEnableSounds(int flag) {
    Write(GameConstants::PLAYERPREF_ENABLE_SOUNDS, flag);
}
int DataStorage::RetrieveEnableSounds() {
    return Read(GameConstants::PLAYERPREF_ENABLE_SOUNDS, GameConstants::ON_STAT);
}

void DataStorage::StoreEnableMusic(int flag) {
    Write(GameConstants::PLAYERPREF_ENABLE_MUSIC, flag);
}
int DataStorage::RetrieveEnableMusic() {
    return Read(GameConstants::PLAYERPREF_ENABLE_MUSIC, GameConstants::ON_STAT);
}

void DataStorage::StoreEnableVibrate(int flag) {
    Write(GameConstants::PLAYERPREF_ENABLE_VIBRATE, flag);
}
int DataStorage::RetrieveEnableVibrate() {
    return Read(GameConstants::PLAYERPREF_ENABLE_VIBRATE, GameConstants::ON_STAT);
}

// Takes a long long so that a number too big for int can be tested before it is narrowed.
// 4294967296 is refused here, whereas cut to 32 bits it would become 0 and pass for a car index.
bool DataStorage::InRange(std::string_view key, long long value) {
    const Range* range = RangeOf(key);
    const long long low = range ? range->low : std::numeric_limits<int32_t>::min();
    const long long high = range ? range->high : std::numeric_limits<int32_t>::max();
    return value >= low && value <= high;
}

std::string DataStorage::CarLockStatusKey(int carIndex) {
    // Car 7 gives "CarLockStatus7". The index itself is not checked.
    return std::string(GameConstants::PLAYERPREF_CAR_LOCK_STATUS) + std::to_string(carIndex);
}
void DataStorage::StoreCarLockStatus(int carIndex, int status) {
    Write(CarLockStatusKey(carIndex), status);
}
int DataStorage::RetrieveCarLockStatus(int carIndex) {
    return Read(CarLockStatusKey(carIndex), 0);
}

void DataStorage::StoreGameFirstRunStatus(int status) {
    Write(GameConstants::PLAYERPREF_GAME_FIRST_RUN, status);
}
int DataStorage::RetrieveGameFirstRunStatus() {
    // With nothing stored the result is 1, so a fresh store counts as a first run until another
    // status is written.
    return Read(GameConstants::PLAYERPREF_GAME_FIRST_RUN, 1);
}

}  // namespace kurvo

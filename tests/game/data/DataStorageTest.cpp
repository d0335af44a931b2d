/*
 * Checks how DataStorage saves the game's values, using an in-memory store that the tests can also
 * read and edit directly. A value takes three entries: the value under its key, the index of a
 * salt under the key plus "_used_key", and an MD5 digest under the key plus "_encryption_check".
 * The round-trip test writes through the game's functions, then recomputes the digest on its own,
 * so a writer and reader that share the same mistake still fail. The other tests store values out
 * of range or edit raw entries, and expect the default back.
 */
#include "game/data/DataStorage.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "KurvoConfig.h"
#include "engine/core/Log.h"
#include "engine/prefs/MemoryStore.h"
#include "game/data/GameConstants.h"
#include "tests/support/Md5Hex.h"

namespace {

using kurvo::DataStorage;

// Gives each test its own empty store. DataStorage is attached through static calls, so the
// attachment would outlast the test; TearDown detaches it before the store is destroyed with the
// fixture.
class DataStorageTest : public ::testing::Test {
protected:
    void SetUp() override { DataStorage::Use(store); }
    void TearDown() override { DataStorage::Detach(); }

    // The digest the stored check entry of `key` must hold, from the build's secrets.
    std::string ExpectedDigest(const std::string& key, const std::string& type,
                               const std::string& valueText) {
        // The salt is picked when the value is written, so the expected digest can be built only
        // after reading back which of the three was used.
        const int salt = store.GetInt(key + "_used_key");
        EXPECT_GE(salt, 0);
        EXPECT_LT(salt, 3);
        // EXPECT does not stop the function, and ASSERT cannot be used in one that returns a
        // value, so this return keeps a bad index away from the salt array.
        if (salt < 0 || salt >= 3) return {};
        // For 130 coins the digested text is "int", the private text, the chosen salt and "130",
        // joined by underscores. A change to the order, the separators or the type word would make
        // saved values fail their check.
        return testing_support::Md5Hex(type + "_" + kurvo::config::TAMPER_PRIVATE_TEXT + "_" +
                                       kurvo::config::TAMPER_SALTS[salt] + "_" + valueText);
    }

    eng::MemoryStore store;
};

// One stored integer: its key, how the game writes it and reads it, and its default.
struct IntValue {
    std::string key;
    std::function<void(int)> store;
    std::function<int()> retrieve;
    int defaultValue;
    // The values the game can store; anything else reads as the default.
    int low = std::numeric_limits<int>::min();
    int high = std::numeric_limits<int>::max();
};

constexpr int MOST = std::numeric_limits<int>::max();

// Lists ten fixed values and sixteen car lock entries, so the tests below can treat them alike.
// Rows that leave out low and high accept the whole int range. The other limits follow the tables:
// 16 cars give 0 to 15, 61 colours plus "no colour" give -1 to 60, and three rounds give 0 to 2.
std::vector<IntValue> IntValues() {
    std::vector<IntValue> values = {
        {"PlayerCarIndex", DataStorage::StorePlayerCarIndex, DataStorage::RetrievePlayerCarIndex, 0, 0, 15},
        {"PlayerCarColorIndex", DataStorage::StorePlayerCarColorIndex,
         DataStorage::RetrievePlayerCarColorIndex, -1, -1, 60},
        {"EarnedCoins", DataStorage::StoreEarnedCoins, DataStorage::RetrieveEarnedCoins, 0, 0, MOST},
        {"TotalGameWon", DataStorage::StoreTotalGameWon, DataStorage::RetrieveTotalGameWon, 0, 0, MOST},
        {"CurrentRoundIndex", DataStorage::StoreCurrentRoundIndex, DataStorage::RetrieveCurrentRoundIndex, 0,
         0, 2},
        {"CurrentLevelNumber", DataStorage::StoreCurrentLevelNumber, DataStorage::RetrieveCurrentLevelNumber,
         1, 1, MOST},
        {"EnableSounds", DataStorage::StoreEnableSounds, DataStorage::RetrieveEnableSounds, 1},
        {"EnableMusics", DataStorage::StoreEnableMusic, DataStorage::RetrieveEnableMusic, 1},
        {"EnableVibrate", DataStorage::StoreEnableVibrate, DataStorage::RetrieveEnableVibrate, 1},
        {"GameFirstRun", DataStorage::StoreGameFirstRunStatus, DataStorage::RetrieveGameFirstRunStatus, 1},
    };
    for (int car = 0; car < 16; ++car) {
        // The lambdas copy the car number, because they are called long after this loop variable
        // is gone.
        values.push_back({"CarLockStatus" + std::to_string(car),
                          [car](int status) { DataStorage::StoreCarLockStatus(car, status); },
                          [car] { return DataStorage::RetrieveCarLockStatus(car); }, 0});
    }
    return values;
}

TEST_F(DataStorageTest, FreshInstallReadsEveryDefault) {
    for (const IntValue& v : IntValues()) EXPECT_EQ(v.retrieve(), v.defaultValue) << v.key;
    EXPECT_EQ(DataStorage::RetrieveHumanPlayerName(), "Player");
    EXPECT_EQ(store.Size(), 0u);  // reading writes nothing
}

TEST_F(DataStorageTest, EveryValueRoundTripsUnderItsKeyWithAnIndependentlyCheckedDigest) {
    for (const IntValue& v : IntValues()) {
        // One list serves all rows, and values a row cannot hold are skipped. For
        // CurrentRoundIndex, -1 and 130 drop out, leaving 0 and 2, which then come round again as
        // its limits.
        for (int value : {-1, 0, 130, 2, v.low, v.high}) {
            if (value < v.low || value > v.high) continue;
            SCOPED_TRACE(v.key + " = " + std::to_string(value));
            v.store(value);
            EXPECT_EQ(v.retrieve(), value);
            EXPECT_EQ(store.GetInt(v.key), value);
            EXPECT_EQ(store.GetString(v.key + "_encryption_check"),
                      ExpectedDigest(v.key, "int", std::to_string(value)));
        }
    }
    // An underscore also separates the parts of the digested text, so names that contain it, and
    // the empty name, are tried to show that they survive the round trip.
    for (const char* name : {"Rusty_Piston_2", "_", "", "Ana"}) {
        SCOPED_TRACE(name);
        DataStorage::StoreHumanPlayerName(name);
        EXPECT_EQ(DataStorage::RetrieveHumanPlayerName(), name);
        EXPECT_EQ(store.GetString("HumanPlayerName"), name);
        EXPECT_EQ(store.GetString("HumanPlayerName_encryption_check"),
                  ExpectedDigest("HumanPlayerName", "string", name));
    }
    // Ten values, the name and sixteen lock entries, three entries each.
    EXPECT_EQ(store.Size(), (10u + 1u + 16u) * 3u);
}

TEST_F(DataStorageTest, CarLockKeysHaveNoSeparatorOrPadding) {
    DataStorage::StoreCarLockStatus(3, 1);
    DataStorage::StoreCarLockStatus(12, 1);
    for (const char* key : {"CarLockStatus3", "CarLockStatus12"}) {
        EXPECT_EQ(store.GetInt(key), 1) << key;
        EXPECT_TRUE(store.Has(std::string(key) + "_encryption_check")) << key;
        EXPECT_TRUE(store.Has(std::string(key) + "_used_key")) << key;
    }
    EXPECT_EQ(DataStorage::RetrieveCarLockStatus(3), 1);
    EXPECT_EQ(DataStorage::RetrieveCarLockStatus(12), 1);
    // Car 2 was not written, so storing car 12 must leave it at its default.
    EXPECT_EQ(DataStorage::RetrieveCarLockStatus(2), 0);
}

TEST_F(DataStorageTest, AValueOutsideItsRangeReadsAsTheDefaultAndIsReportedOnce) {
    std::vector<std::string> lines;
    const int sink = eng::Trace::AddSink([&](const nlohmann::json& e) {
        if (e.value("kind", "") == "engine") lines.push_back(e.value("text", ""));
    });
    for (const IntValue& v : IntValues()) {
        // Tries one step past each limit, then the int extremes. Where a limit is already an int
        // extreme, stepping past it would overflow, so the limit itself is used and the range test
        // below skips it. PlayerCarIndex tries -1, 16 and both extremes; EarnedCoins tries -1 and
        // the lowest int.
        const int beyond[] = {v.low == std::numeric_limits<int>::min() ? v.low : v.low - 1,
                              v.high == MOST ? v.high : v.high + 1, std::numeric_limits<int>::min(), MOST};
        for (int value : beyond) {
            if (value >= v.low && value <= v.high) continue;
            SCOPED_TRACE(v.key + " = " + std::to_string(value));
            // Written through the game's own layer, so the check holds: only the range can catch it.
            v.store(value);
            // Drops lines logged while storing, so the count covers just the two reads. As one
            // line is expected for each bad value, a new bad value under the same key must be
            // reported again.
            lines.clear();
            EXPECT_EQ(v.retrieve(), v.defaultValue);
            EXPECT_EQ(v.retrieve(), v.defaultValue);
            ASSERT_EQ(lines.size(), 1u) << "one line per bad value, not one per read";
            EXPECT_NE(lines[0].find("[data] stored " + v.key + " " + std::to_string(value)),
                      std::string::npos)
                << lines[0];
            EXPECT_EQ(store.GetInt(v.key), value) << "a read repairs nothing";
        }
    }
    // The sink writes into the local vector, so it must be removed before that vector is
    // destroyed.
    eng::Trace::RemoveSink(sink);
}

TEST_F(DataStorageTest, HandEditsReadAsTheDefault) {
    struct Case {
        const char* what;
        std::function<void()> edit;
        std::function<int()> retrieve;
        int expected;
    };
    // These are stored properly and differ from their defaults, so a default read later can come
    // only from the edit.
    DataStorage::StoreEarnedCoins(130);
    DataStorage::StoreGameFirstRunStatus(0);
    DataStorage::StorePlayerCarColorIndex(5);
    DataStorage::StoreEnableMusic(0);
    // Three kinds of damage are covered: a value that no longer matches its digest, a missing
    // digest, and a salt index one past the last. 5000 coins and a first-run value of 2 are within
    // range, so only the digest can reject them.
    const std::vector<Case> cases = {
        {"coins edited", [&] { store.SetInt("EarnedCoins", 5000); }, DataStorage::RetrieveEarnedCoins, 0},
        {"first run edited", [&] { store.SetInt("GameFirstRun", 2); },
         DataStorage::RetrieveGameFirstRunStatus, 1},
        {"colour check removed", [&] { store.DeleteKey("PlayerCarColorIndex_encryption_check"); },
         DataStorage::RetrievePlayerCarColorIndex, -1},
        {"music salt index 3", [&] { store.SetInt("EnableMusics_used_key", 3); },
         DataStorage::RetrieveEnableMusic, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.edit();
        EXPECT_EQ(c.retrieve(), c.expected);
    }
}

// The secrets feed the digest of every saved value, so changing one makes existing saves read as
// defaults. This checks their lengths and that they consist of letters, without writing them out.
TEST(DataStorageConfig, SecretsHaveTheirForm) {
    auto lowerLetters = [](const char* text, std::size_t length) {
        // Comparing the length first keeps the loop below inside the string.
        if (std::strlen(text) != length) return false;
        for (std::size_t i = 0; i < length; ++i)
            if (!std::isalpha(static_cast<unsigned char>(text[i]))) return false;
        return true;
    };
    EXPECT_TRUE(lowerLetters(kurvo::config::TAMPER_PRIVATE_TEXT, 11));
    for (const char* c = kurvo::config::TAMPER_PRIVATE_TEXT; *c; ++c)
        EXPECT_TRUE(std::islower(static_cast<unsigned char>(*c)));
    EXPECT_TRUE(lowerLetters(kurvo::config::TAMPER_SALTS[0], 7));
    EXPECT_TRUE(lowerLetters(kurvo::config::TAMPER_SALTS[1], 4));
    EXPECT_TRUE(lowerLetters(kurvo::config::TAMPER_SALTS[2], 10));
}

}  // namespace

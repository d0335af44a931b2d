/*
 * Checks what a launch leaves in the store and the game state after its first frame. The store is
 * declared outside the launch and outlives it, so a test can fill it beforehand or launch twice on
 * the same data. Apart from the flash, results are read through DataStorage and the GameManager
 * instance.
 */
#include <gtest/gtest.h>

#include "engine/prefs/MemoryStore.h"
#include "game/data/DataStorage.h"
#include "game/screens/KurvoController.h"
#include "game/screens/ScreenController.h"
#include "game/state/GameManager.h"
#include "tests/support/GameFixture.h"

namespace {

using kurvo::DataStorage;

// One launch of the scene "Game" on the given store: the state, the panel switcher with its
// black flash, and the bootstrap, created in that order.
struct Launch : test::GameFixture {
    eng::GameObject* flash = nullptr;
    explicit Launch(eng::MemoryStore& store) {
        // Chosen before any object exists, so that what they read while starting comes from this
        // store.
        DataStorage::Use(store);
        scene().CreateObject("GameManager").AddComponent<kurvo::GameManager>();
        auto& screens = scene().CreateObject("Screens").AddComponent<kurvo::ScreenController>();
        flash = &scene().CreateObject("BlackFlash");
        // Starts off, so finding it active after the frame shows that the launch turned it on.
        flash->SetActive(false);
        screens.blackFlashPanel = flash;
        scene().CreateObject("Kurvo").AddComponent<kurvo::KurvoController>();
        Frames(1);
    }
};

TEST(StartUp, FirstLaunchGrantsFiftyCoinsOnceAndLaterLaunchesKeepTheBalance) {
    eng::MemoryStore store;
    {
        Launch first(store);
        EXPECT_EQ(DataStorage::RetrieveEarnedCoins(), 50);
        EXPECT_EQ(DataStorage::RetrieveGameFirstRunStatus(), 0);
        EXPECT_EQ(kurvo::GameManager::Instance()->CurrentRoundIndex(), 0);
        EXPECT_EQ(kurvo::GameManager::Instance()->CurrentLevelNumber(), 1);
        EXPECT_TRUE(first.flash->activeSelf());
    }
    DataStorage::Use(store);
    // Differs from the grant, so a second launch that set 50 or added it, giving 180, would be
    // caught.
    DataStorage::StoreEarnedCoins(130);
    {
        Launch second(store);
        EXPECT_EQ(DataStorage::RetrieveEarnedCoins(), 130);
    }
}

TEST(StartUp, StoredRoundAndLevelAreRestoredIntoTheGameState) {
    eng::MemoryStore store;
    DataStorage::Use(store);
    // A stored 0 marks the first run as over, so no coins are granted and the balance below stays
    // 0.
    DataStorage::StoreGameFirstRunStatus(0);
    // Round 2 and level 5 differ from the 0 and 1 of a first launch, so defaults cannot pass for
    // restored values.
    DataStorage::StoreCurrentRoundIndex(2);
    DataStorage::StoreCurrentLevelNumber(5);
    Launch launch(store);
    EXPECT_EQ(kurvo::GameManager::Instance()->CurrentRoundIndex(), 2);
    EXPECT_EQ(kurvo::GameManager::Instance()->CurrentLevelNumber(), 5);
    EXPECT_EQ(DataStorage::RetrieveEarnedCoins(), 0);
}

}  // namespace

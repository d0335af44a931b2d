/*
 * Tests what happens once a match has ended: the game-over panel's texts and pictures, the coins,
 * wins, round and level that go to storage, the analytics events, and the way back to the menu. A
 * rig builds the panels in code. A test calls Match to write the result into the game state and
 * bring up the scenery, then activates a panel through the panel switcher, since the panel takes
 * its numbers from that state as it opens. Expectations are then read from the widgets,
 * DataStorage and the recorded events.
 */
#include "game/screens/GameOverPanelController.h"

#include <gtest/gtest.h>

#include <limits>

#include <string>
#include <vector>

#include "engine/assets/AssetLibrary.h"
#include "engine/assets/Template.h"
#include "engine/core/Scene.h"
#include "engine/ui/Text.h"
#include "game/data/DataStorage.h"
#include "game/data/GameConstants.h"
#include "game/screens/EnvironmentController.h"
#include "game/screens/GameVictoryPanelController.h"
#include "game/screens/ScreenController.h"
#include "game/state/GameManager.h"
#include "tests/support/GameFixture.h"

namespace {

using kurvo::DataStorage;

// The game state, the panel switcher with the real scenery templates, and the game-over and
// victory panels built in code, both off.
struct GameOverRig : test::GameFixture {
    eng::AssetLibrary library;
    kurvo::GameManager* state = nullptr;
    kurvo::ScreenController* screens = nullptr;
    kurvo::GameOverPanelController* panel = nullptr;
    eng::GameObject* over = nullptr;
    eng::GameObject* victory = nullptr;
    eng::GameObject* menu = nullptr;
    eng::ui::Text *rank = nullptr, *kills = nullptr, *killedBy = nullptr;

    GameOverRig() {
        state = &scene().CreateObject("GameManager").AddComponent<kurvo::GameManager>();
        screens = &scene().CreateObject("Screens").AddComponent<kurvo::ScreenController>();
        // The list is indexed by round, so the templates must go in in the order 0, 1, 2: a test
        // that expects round 1 looks for an object named "Environment1".
        for (int i = 0; i < 3; ++i)
            screens->environmentsPrefs.push_back(
                library.Load<eng::Template>("@templates/environments/Environment" + std::to_string(i)).asset);
        menu = &Panel("MainMenu");
        screens->mainMenuPanel = menu;
        over = &Panel("GameOver");
        panel = &over->AddComponent<kurvo::GameOverPanelController>();
        rank = &Child(*over, "Rank").AddComponent<eng::ui::Text>();
        kills = &Child(*over, "Kills").AddComponent<eng::ui::Text>();
        // The text hangs below the container, so switching the container off takes the line with
        // it. The tests therefore check the container for visibility and the text only for its
        // words.
        auto& container = Child(*over, "KilledBy");
        killedBy = &Child(container, "Line").AddComponent<eng::ui::Text>();
        panel->playerRankText = rank;
        panel->playerKilledText = kills;
        panel->playerKilledByText = killedBy;
        panel->killedByContainerObj = &container;
        panel->coinsRewardContianerObj = &Child(*over, "Coins");
        panel->congratulationsImageObj = &Child(*over, "Congratulations");
        panel->gameOverImageObj = &Child(*over, "GameOverImage");
        screens->gameOverPanel = over;
        victory = &Panel("Victory");
        auto& v = victory->AddComponent<kurvo::GameVictoryPanelController>();
        v.playerNameText = &Child(*victory, "Name").AddComponent<eng::ui::Text>();
        v.victoryMessageText = &Child(*victory, "Message").AddComponent<eng::ui::Text>();
        screens->gameVictoryPanel = victory;
    }
    // The object is switched off before its controller is added and its references are set. The
    // first activation then comes from the test, with everything the panel needs in place.
    eng::GameObject& Panel(const char* name) {
        auto& obj = scene().CreateObject(name);
        obj.SetActive(false);
        return obj;
    }
    eng::GameObject& Child(eng::GameObject& parent, const char* name) {
        return scene().CreateObject(name, &parent.GetTransform());
    }
    // Writes to the game state only, not to storage; a test that needs stored values puts them
    // there itself. The round must be 0 to 2, as there are three templates, and is set before the
    // scenery is switched on. An empty hitter stands for a match in which nobody hit the player.
    void Match(int round, int level, bool won, int rankValue, int killed, std::string hitter = "") {
        state->SetCurrentRoundIndex(round);
        state->SetCurrentLevelNumber(level);
        state->SetIsPlayerWin(won);
        state->SetPlayerCarRank(rankValue);
        state->SetPlayerKilledCounter(killed);
        state->SetLastCollidedPlayerName(std::move(hitter));
        screens->ActivateEnvironment(true);
        Frames(1);
    }
    // Looks at the object's own switch and ignores its parents. An unset reference counts as not
    // shown.
    bool Shown(const eng::Ref<eng::GameObject>& obj) { return obj.Get() && obj.Get()->activeSelf(); }
    // Gives an empty name when no scenery is up, so a comparison fails with a readable message
    // instead of following a null pointer.
    std::string Environment() {
        auto* env = kurvo::EnvironmentController::Instance();
        return env ? env->Object().Name() : "";
    }
};

TEST(GameOverPanel, AWinPaysStoresProgressAndAdvancesTheRound) {
    constexpr int MOST = std::numeric_limits<int>::max();
    // The defaults hold the usual payment: a win adds 80 coins (30 to 110) and one won game (2 to
    // 3). The round steps 0, 1, 2 and back to 0, and the level rises only on that wrap: round 1 of
    // level 3 leads to round 2 of level 3, round 2 of level 4 to round 0 of level 5. In the last
    // row MOST - 50 + 80 would pass the limit by 30, so MOST is stored.
    struct Case {
        int round, level;
        int storedRound, storedLevel;
        bool progress;
        int coins = 30, won = 2;
        int storedCoins = 110, storedWon = 3;
    } cases[] = {{0, 1, 1, 1, false},
                 {1, 3, 2, 3, false},
                 {2, 4, 0, 5, true},
                 // Levels go on past any number an earlier build stopped at.
                 {2, 500, 0, 501, true},
                 // At the limits the counters stay put instead of wrapping.
                 {2, MOST, 0, MOST, true, MOST - 50, MOST, MOST, MOST}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.round);
        GameOverRig rig;
        DataStorage::StoreEarnedCoins(c.coins);
        DataStorage::StoreTotalGameWon(c.won);
        DataStorage::StoreCurrentLevelNumber(c.level);
        rig.Match(c.round, c.level, true, 1, 4);
        rig.screens->ActivateGameOverPanel(true);
        // Cars per round; the rank is shown out of this total, the player included.
        const int cars[] = {10, 12, 14};
        EXPECT_EQ(rig.rank->text(), "Rank: 1/" + std::to_string(cars[c.round]));
        EXPECT_EQ(rig.kills->text(), "Kill: 4");
        EXPECT_TRUE(rig.Shown(rig.panel->congratulationsImageObj));
        EXPECT_TRUE(rig.Shown(rig.panel->coinsRewardContianerObj));
        EXPECT_FALSE(rig.Shown(rig.panel->gameOverImageObj));
        EXPECT_FALSE(rig.Shown(rig.panel->killedByContainerObj));
        EXPECT_EQ(DataStorage::RetrieveEarnedCoins(), c.storedCoins);
        EXPECT_EQ(DataStorage::RetrieveTotalGameWon(), c.storedWon);
        EXPECT_EQ(DataStorage::RetrieveCurrentRoundIndex(), c.storedRound);
        EXPECT_EQ(DataStorage::RetrieveCurrentLevelNumber(), c.storedLevel);
        // Stops here if nothing was recorded, because the next line indexes the first event.
        ASSERT_FALSE(rig.events.empty());
        EXPECT_EQ(rig.events[0].name, "GameOver");
        if (c.progress) {
            ASSERT_EQ(rig.events.size(), 2u);
            EXPECT_EQ(rig.events[1].name, "GameProgress");
            EXPECT_EQ(rig.events[1].parameter, "Level");
            // The event carries the level just reached, not the one just won: 5 after winning
            // level 4.
            EXPECT_EQ(rig.events[1].value, c.storedLevel);
        } else {
            EXPECT_EQ(rig.events.size(), 1u);
        }
        // Retry rebuilds the scenery of the round that comes next, and goes back to the menu.
        rig.panel->OnRetryButtonClick();
        rig.Frames(12);
        EXPECT_EQ(rig.Environment(), "Environment" + std::to_string(c.storedRound));
        // Looks for all three by name, so scenery left over from the round just played fails the
        // test even when the current instance is right.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(rig.scene().Find("Environment" + std::to_string(i)) != nullptr, i == c.storedRound);
        EXPECT_TRUE(rig.menu->activeSelf());
        EXPECT_FALSE(rig.over->activeSelf());
    }
}

TEST(GameOverPanel, ALossNamesTheHitterStoresNothingAndKeepsTheArena) {
    struct Case {
        std::string hitter;
        bool containerShown;
    } cases[] = {{"Mika", true}, {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hitter);
        GameOverRig rig;
        DataStorage::StoreEarnedCoins(30);
        rig.Match(1, 2, false, 6, 2, c.hitter);
        rig.screens->ActivateGameOverPanel(true);
        EXPECT_EQ(rig.rank->text(), "Rank: 6/12");
        EXPECT_EQ(rig.kills->text(), "Kill: 2");
        EXPECT_TRUE(rig.Shown(rig.panel->gameOverImageObj));
        EXPECT_FALSE(rig.Shown(rig.panel->congratulationsImageObj));
        EXPECT_EQ(rig.Shown(rig.panel->killedByContainerObj), c.containerShown);
        if (c.containerShown) {
            EXPECT_EQ(rig.killedBy->text(), "Killed By: Mika");
        }
        EXPECT_EQ(DataStorage::RetrieveEarnedCoins(), 30);
        // The match ran in round 1, yet the stored round is still 0: a loss writes no progress.
        EXPECT_EQ(DataStorage::RetrieveCurrentRoundIndex(), 0);
        // Compared by address, since a rebuilt arena would carry the same name.
        eng::GameObject* arena = &kurvo::EnvironmentController::Instance()->Object();
        rig.panel->OnRetryButtonClick();
        rig.Frames(12);
        EXPECT_EQ(&kurvo::EnvironmentController::Instance()->Object(), arena);
        EXPECT_TRUE(rig.menu->activeSelf());
    }
}

TEST(GameOverPanel, EveryEarnedVideoPaysAHundredWhileThePanelIsShown) {
    GameOverRig rig;
    DataStorage::StoreEarnedCoins(5);
    rig.Match(0, 1, false, 3, 0);
    rig.screens->ActivateGameOverPanel(true);
    auto& video = rig.ads.RewardedVideo();
    // The reward's own amount of 1 plays no part: two videos take 5 coins to 205.
    video.rewarded.Raise(eng::Reward{"coins", 1});
    video.rewarded.Raise(eng::Reward{"coins", 1});
    EXPECT_EQ(DataStorage::RetrieveEarnedCoins(), 205);
    rig.screens->ActivateGameOverPanel(false);
    // With the panel off, the same signal neither pays nor records an event, hence only two video
    // events below.
    video.rewarded.Raise(eng::Reward{"coins", 1});
    EXPECT_EQ(DataStorage::RetrieveEarnedCoins(), 205);
    std::vector<std::string> expected = {"GameOver", "WatchAdsCoinsReward", "WatchAdsCoinsReward"};
    EXPECT_EQ(rig.EventNames(), expected);
}

TEST(VictoryPanel, ShowsTheNameUnderAWinnerMessageThenTheGameOverPanelAfterFourSeconds) {
    GameOverRig rig;
    rig.Match(0, 1, true, 1, 0);
    rig.screens->ActivateGameVictoryPanel(true);
    auto& v = *rig.victory->GetComponent<kurvo::GameVictoryPanelController>();
    // Nothing in this test sets a name, so this is the one shown by default.
    EXPECT_EQ(v.playerNameText->text(), "Player");
    EXPECT_FALSE(v.victoryMessageText->text().empty());
    // The two waits add up and bracket the four seconds: at 60 frames a second, 230 frames are
    // about 3.83 s and 250 about 4.17 s. The game-over panel must then come up without a call from
    // the test.
    rig.Frames(230);
    EXPECT_TRUE(rig.victory->activeSelf());
    rig.Frames(20);
    EXPECT_FALSE(rig.victory->activeSelf());
    EXPECT_TRUE(rig.over->activeSelf());
}

}  // namespace

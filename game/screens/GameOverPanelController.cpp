/*
 * Settles a finished match each time the panel is enabled: it clears the previous outcome from the
 * widgets, pays and stores what a win earns, and writes rank and kills. While the panel is enabled
 * it also listens for the reward of the earn-coins video. Retry runs in two halves, the first
 * removing the old round and the second, after a delay, creating the new one. Both halves and the
 * result shown here read the same win flag, so it must not change in between.
 */
#include "game/screens/GameOverPanelController.h"

#include <algorithm>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Reflection.h"
#include "engine/services/Ads.h"
#include "engine/services/Analytics.h"
#include "engine/services/Services.h"
#include "engine/ui/Text.h"
#include "game/ads/AdMobAdsController.h"
#include "game/data/DataCollection.h"
#include "game/data/DataStorage.h"
#include "game/data/GameConstants.h"
#include "game/match/GameController.h"
#include "game/match/MatchTrace.h"
#include "game/presentation/SoundManager.h"
#include "game/screens/RewardText.h"
#include "game/screens/ScreenController.h"
#include "game/state/GameManager.h"

namespace kurvo {

namespace {

// An unset reference is skipped, here and in Write, so a panel that lacks one of its widgets still
// shows the rest.
void Show(const eng::Ref<eng::GameObject>& obj, bool on) {
    if (auto* o = obj.Get()) o->SetActive(on);
}

void Write(const eng::Ref<eng::ui::Text>& text, const std::string& value) {
    if (auto* t = text.Get()) t->SetText(value);
}

}  // namespace

void GameOverPanelController::OnEnable() {
    // The callback holds a handle and looks the panel up on each call, so a reward that comes
    // after the panel is gone does nothing.
    eng::Ref<GameOverPanelController> self(this);
    rewardSubscription =
        eng::Services::Ads().RewardedVideo().rewarded.Subscribe([self](const eng::Reward& r) {
            if (auto* panel = self.Get()) panel->HandleRewardBasedVideoRewarded(r);
        });
    Init();
}

void GameOverPanelController::OnDisable() {
    // Id 0 means nothing is subscribed. The installed check comes before Ads() is used, so closing
    // the panel without an ads service skips the unsubscribe.
    if (rewardSubscription && eng::Services::Installed().ads)
        eng::Services::Ads().RewardedVideo().rewarded.Unsubscribe(rewardSubscription);
    rewardSubscription = 0;
}

void GameOverPanelController::Init() {
    eng::Services::AnalyticsClient().LogEvent("GameOver");
    SoundManager::GameMusic(false);
    // The panel is switched on and off rather than rebuilt, so the last result is still on it.
    // Without this reset a loss after a win would show both images and the coin reward.
    Show(congratulationsImageObj, false);
    Show(gameOverImageObj, false);
    Show(killedByContainerObj, false);
    Show(coinsRewardContianerObj, false);
    if (auto* match = GameController::Instance()) match->SetUsedGameContinueOption(false);

    GameManager& state = *GameManager::Instance();
    MatchEvent("outcome", {{"won", state.IsPlayerWin()},
                           {"rank", state.PlayerCarRank()},
                           {"kills", state.PlayerKilledCounter()}});
    // The rank counts the cars of the round just played, read before a win moves the round on.
    const int round = state.CurrentRoundIndex();
    const int cars = DataCollection::ForRound(DataCollection::ROUNDS_PER_CARS, round);
    const std::string rank = "Rank: " + std::to_string(state.PlayerCarRank()) + "/" + std::to_string(cars);
    if (state.IsPlayerWin()) {
        Write(playerRankText, rank);
        Show(congratulationsImageObj, true);
        Show(coinsRewardContianerObj, true);
        // The sum stops at the largest value instead of wrapping to a negative balance.
        DataStorage::StoreEarnedCoins(
            eng::AddSaturated(DataStorage::RetrieveEarnedCoins(), GameConstants::GAME_WIN_COINS_REWARD));
        DataStorage::StoreTotalGameWon(eng::AddSaturated(DataStorage::RetrieveTotalGameWon(), 1));
        // The index counts from 0. If a level had 5 rounds, winning round 3 would give 4 and stay
        // in the level, while winning round 4 would give 5, which goes back to 0 and raises the
        // level by one.
        state.SetCurrentRoundIndex(round + 1);
        if (state.CurrentRoundIndex() >= GameConstants::TOTAL_LEVEL_ROUNDS) {
            state.SetCurrentRoundIndex(0);
            // The level has no top; only at the largest number a level can hold does it repeat.
            state.SetCurrentLevelNumber(eng::AddSaturated(state.CurrentLevelNumber(), 1));
            DataStorage::StoreCurrentLevelNumber(state.CurrentLevelNumber());
            eng::Services::AnalyticsClient().LogEvent("GameProgress", "Level", state.CurrentLevelNumber());
        }
        // Stored after the wrap, so the index one past the last round is not what gets saved. A
        // loss stores nothing and leaves the index alone, so Retry plays the same round again.
        DataStorage::StoreCurrentRoundIndex(state.CurrentRoundIndex());
    } else {
        Show(gameOverImageObj, true);
        Write(playerRankText, rank);
        // With no name recorded the container stays hidden, as the reset above left it, instead of
        // reading "Killed By: " with nothing after it.
        if (!state.LastCollidedPlayerName().empty()) {
            Show(killedByContainerObj, true);
            Write(playerKilledByText, "Killed By: " + state.LastCollidedPlayerName());
        }
    }
    Write(playerKilledText, "Kill: " + std::to_string(state.PlayerKilledCounter()));
}

// Pays nothing itself: the coins come through the reward subscription once the video reports its
// reward. With no video loaded only the click is heard.
void GameOverPanelController::OnEarnCoinsButtonClick() {
    SoundManager::ButtonClick();
    auto* ads = AdMobAdsController::Instance();
    if (ads && ads->IsAdmobRewardedVideoLoaded()) ads->ShowAdmobRewardBasedVideo();
}

void GameOverPanelController::HandleRewardBasedVideoRewarded(const eng::Reward& reward) {
    eng::Log::Debug(RewardReceivedLine(reward));
    eng::Services::AnalyticsClient().LogEvent("WatchAdsCoinsReward");
    // The payout is the game's own constant; the amount in the reward is only logged.
    DataStorage::StoreEarnedCoins(
        eng::AddSaturated(DataStorage::RetrieveEarnedCoins(), GameConstants::REWARDED_VIDEO_COINS_EARNING));
}

void GameOverPanelController::OnRetryButtonClick() {
    SoundManager::ButtonClick();
    ScreenController& screens = *ScreenController::Instance();
    screens.ActivateBlackFlashPanel(true);
    screens.ActivateGamePlay(false);
    // Only a win moves the round on, so only then is the scenery replaced. After a loss the same
    // round's scenery stays.
    if (GameManager::Instance()->IsPlayerWin()) screens.ActivateEnvironment(false);
    // The string must match the Op name registered at the end of this file. The delay lets the old
    // gameplay object, destroyed at the end of the frame, go before its successor is made.
    Invoke("LoadNewGamePlay", NEW_GAME_PLAY_DELAY);
}

void GameOverPanelController::LoadNewGamePlay() {
    ScreenController& screens = *ScreenController::Instance();
    screens.ActivateGamePlay(true);
    // Must take the same branch as in OnRetryButtonClick, or the new round would have no scenery
    // or two copies of it.
    if (GameManager::Instance()->IsPlayerWin()) screens.ActivateEnvironment(true);
    screens.ActivateMainMenuPanel(true);
    screens.ActivateGameOverPanel(false);
}

}  // namespace kurvo

ENG_REGISTER_COMPONENT(kurvo::GameOverPanelController,
                       [](eng::TypeBuilder<kurvo::GameOverPanelController>& t) {
                           using P = kurvo::GameOverPanelController;
                           t.Field("playerRankText", &P::playerRankText)
                               .Field("playerKilledText", &P::playerKilledText)
                               .Field("playerKilledByText", &P::playerKilledByText)
                               .Field("killedByContainerObj", &P::killedByContainerObj)
                               .Field("coinsRewardContianerObj", &P::coinsRewardContianerObj)
                               .Field("congratulationsImageObj", &P::congratulationsImageObj)
                               .Field("gameOverImageObj", &P::gameOverImageObj)
                               .Op("OnEarnCoinsButtonClick", &P::OnEarnCoinsButtonClick)
                               .Op("OnRetryButtonClick", &P::OnRetryButtonClick)
                               .Op("LoadNewGamePlay", &P::LoadNewGamePlay);
                       });

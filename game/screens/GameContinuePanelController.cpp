/*
 * Offers to continue the run in exchange for a rewarded video, against a countdown. Enabling the
 * panel subscribes to the reward event and starts the countdown routine. The reward respawns the
 * player and closes the panel, while the refusal button and the end of the countdown both go
 * through ShowGameOver. OnDisable removes the subscription, so rewards from videos shown elsewhere
 * are not handled here.
 */
#include "game/screens/GameContinuePanelController.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/services/Ads.h"
#include "engine/services/Analytics.h"
#include "engine/services/Services.h"
#include "engine/ui/Image.h"
#include "game/ads/AdMobAdsController.h"
#include "game/cars/CameraFollow.h"
#include "game/data/GameConstants.h"
#include "game/match/GameController.h"
#include "game/presentation/SoundManager.h"
#include "game/screens/RewardText.h"
#include "game/screens/ScreenController.h"

namespace kurvo {

void GameContinuePanelController::OnEnable() {
    // The callback holds a Ref instead of a bare pointer and does nothing when the Ref yields no
    // panel.
    eng::Ref<GameContinuePanelController> self(this);
    rewardSubscription =
        eng::Services::Ads().RewardedVideo().rewarded.Subscribe([self](const eng::Reward& r) {
            if (auto* panel = self.Get()) panel->HandleRewardBasedVideoRewarded(r);
        });
    if (auto* fill = fillCircleImage.Get()) fill->SetFillAmount(1);
    countDownTimerEnumerator = StartRoutine(CountDownContinueTimer());
}

void GameContinuePanelController::OnDisable() {
    // Switching the panel off has stopped the countdown already.
    if (rewardSubscription && eng::Services::Installed().ads)
        eng::Services::Ads().RewardedVideo().rewarded.Unsubscribe(rewardSubscription);
    // Zero means not subscribed, so a further disable does not unsubscribe a second time.
    rewardSubscription = 0;
}

void GameContinuePanelController::OnGameContinueButtonClick() {
    SoundManager::ButtonClick();
    // The press only requests the video. The panel stays open, and the player comes back only when
    // the reward event arrives.
    if (auto* ads = AdMobAdsController::Instance()) ads->ShowAdmobRewardBasedVideo();
}

void GameContinuePanelController::OnNoThanksButtonClick() {
    SoundManager::ButtonClick();
    ShowGameOver();
}

void GameContinuePanelController::ShowGameOver() {
    ScreenController& screens = *ScreenController::Instance();
    screens.ActivateGameContinuePanel(false);
    screens.ActivateGameHUDPanel(false);
    screens.ActivateGameOverPanel(true);
}

eng::Routine GameContinuePanelController::CountDownContinueTimer() {
    if (auto* fill = fillCircleImage.Get()) fill->SetFillAmount(1);
    // Despite its name, this holds the time remaining and counts down to zero.
    elapsedWaitTime = GameConstants::GAME_CONTINUE_WAIT_TIME;
    co_await eng::NextFrame{};
    for (;;) {
        // Scaled time: the countdown stands still while a video is open.
        elapsedWaitTime -= eng::Engine::Current().clock.deltaTime;
        // The factor makes five seconds a full circle: 5 gives 1.0 and 2.5 gives 0.5.
        if (auto* fill = fillCircleImage.Get()) fill->SetFillAmount(elapsedWaitTime * 0.2f);
        if (elapsedWaitTime <= 0) {
            ShowGameOver();
            // Ends the routine here, so that ShowGameOver runs once per countdown.
            co_return;
        }
        co_await eng::NextFrame{};
    }
}

void GameContinuePanelController::HandleRewardBasedVideoRewarded(const eng::Reward& reward) {
    eng::Log::Debug(RewardReceivedLine(reward));
    eng::Services::AnalyticsClient().LogEvent("GameContinue");
    if (auto* match = GameController::Instance()) match->RespawnPlayerCar();
    ScreenController& screens = *ScreenController::Instance();
    // Raised before the camera jumps and the panel closes, so that the flash covers both. Unlike
    // ShowGameOver, this path leaves the HUD panel alone.
    screens.ActivateBlackFlashPanel(true);
    if (auto* camera = cameraFollow.Get()) {
        camera->ResetUIBasedCameraSettings();
        camera->MoveCameraUIToGamePosition();
    }
    screens.ActivateGameContinuePanel(false);
    if (auto* match = GameController::Instance()) match->SetUsedGameContinueOption(true);
}

}  // namespace kurvo

ENG_REGISTER_COMPONENT(kurvo::GameContinuePanelController,
                       [](eng::TypeBuilder<kurvo::GameContinuePanelController>& t) {
                           using P = kurvo::GameContinuePanelController;
                           t.Field("fillCircleImage", &P::fillCircleImage)
                               .Field("cameraFollow", &P::cameraFollow)
                               .Op("OnGameContinueButtonClick", &P::OnGameContinueButtonClick)
                               .Op("OnNoThanksButtonClick", &P::OnNoThanksButtonClick)
                               .Op("ShowGameOver", &P::ShowGameOver);
                       });

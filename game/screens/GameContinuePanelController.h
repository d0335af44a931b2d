// The one continue a late knock-out offers: a five-second countdown, a video to watch, and the
// human's car back in the arena when the video pays.
#pragma once
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Routine.h"

namespace eng {
struct Reward;
namespace ui {
class Image;
}
}  // namespace eng

namespace kurvo {

class CameraFollow;

class GameContinuePanelController : public eng::Component {
    ENG_COMPONENT(GameContinuePanelController)
public:
    eng::RoutineHandle countDownTimerEnumerator;
    eng::Ref<eng::ui::Image> fillCircleImage;
    eng::Ref<CameraFollow> cameraFollow;
    // Seconds left of the countdown.
    float elapsedWaitTime = 0;

    void OnEnable() override;
    void OnDisable() override;

    void OnGameContinueButtonClick();
    void OnNoThanksButtonClick();
    void ShowGameOver();
    void HandleRewardBasedVideoRewarded(const eng::Reward& reward);
    eng::Routine CountDownContinueTimer();

private:
    int rewardSubscription = 0;
};

}  // namespace kurvo

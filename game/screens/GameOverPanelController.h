// Where every match ends: rank and kills, the winner's coins and progress, the earn-coins video
// and Retry back to the main menu with a fresh arena.
#pragma once
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"

namespace eng {
struct Reward;
namespace ui {
class Text;
}
}  // namespace eng

namespace kurvo {

class GameOverPanelController : public eng::Component {
    ENG_COMPONENT(GameOverPanelController)
public:
    static constexpr float NEW_GAME_PLAY_DELAY = 0.1f;

    eng::Ref<eng::ui::Text> playerRankText;
    eng::Ref<eng::ui::Text> playerKilledText;
    eng::Ref<eng::ui::Text> playerKilledByText;
    eng::Ref<eng::GameObject> killedByContainerObj;
    eng::Ref<eng::GameObject> coinsRewardContianerObj;
    eng::Ref<eng::GameObject> congratulationsImageObj;
    eng::Ref<eng::GameObject> gameOverImageObj;

    void OnEnable() override;
    void OnDisable() override;

    void Init();
    void OnEarnCoinsButtonClick();
    void HandleRewardBasedVideoRewarded(const eng::Reward& reward);
    void OnRetryButtonClick();
    void LoadNewGamePlay();

private:
    int rewardSubscription = 0;
};

}  // namespace kurvo

// The match HUD: the human's kill counter, the two hand hints and the pause button.
#pragma once
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"

namespace eng::ui {
class Text;
}  // namespace eng::ui

namespace kurvo {

class GameHUDController : public eng::Component {
    ENG_COMPONENT(GameHUDController)
public:
    static inline eng::Ref<GameHUDController> instance;
    static GameHUDController* Instance() { return instance.Get(); }

    // The state of the HUD's own animator whose end calls OnHandAnimationComplete; restarted
    // each time the hints are shown.
    static constexpr const char* HAND_HINTS_STATE = "HandHints";

    eng::Ref<eng::ui::Text> playerKilledText;
    eng::Ref<eng::GameObject> leftHandInstructionObj;
    eng::Ref<eng::GameObject> rightHandInstructionObj;

    void OnCreate() override;
    void OnDestroy() override;
    void OnEnable() override { PlayHandsInstructions(); }
    // A match that the platform stopped (its graphics lost) comes back in the pause dialog.
    void OnFrame() override;

    void PlayHandsInstructions();
    // Called by the end event of the hand hints' animation.
    void OnHandAnimationComplete();
    void ResetPlayerKilled();
    void UpdatePlayerKilled();
    void OnPauseButtonClick();

private:
    void ShowKills();
    int rivalOutSubscription = 0;
};

}  // namespace kurvo

// The four-second celebration of a win: the human's name under a winner message.
#pragma once
#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace eng::ui {
class Text;
}

namespace kurvo {

class GameVictoryPanelController : public eng::Component {
    ENG_COMPONENT(GameVictoryPanelController)
public:
    static constexpr float CELEBRATION_SECONDS = 4.0f;

    eng::Ref<eng::ui::Text> victoryMessageText;
    eng::Ref<eng::ui::Text> playerNameText;

    void OnEnable() override { Init(); }
    void Init();
    void AfterWaitShowGameOverPanel();
};

}  // namespace kurvo

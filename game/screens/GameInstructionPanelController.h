// The lobby panel: who joined, "Lobby Full!", then the ready and go messages and the go sound.
#pragma once
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/core/Routine.h"

namespace eng::ui {
class Text;
}  // namespace eng::ui

namespace kurvo {

class GameInstructionPanelController : public eng::Component {
    ENG_COMPONENT(GameInstructionPanelController)
public:
    static inline eng::Ref<GameInstructionPanelController> instance;
    static GameInstructionPanelController* Instance() { return instance.Get(); }

    // The go message replaces the ready message this long before the lobby's last slot.
    static constexpr float GO_MESSAGE_TIME = 0.6f;

    eng::Ref<eng::GameObject> readyMessageObj;
    eng::Ref<eng::GameObject> goMessageObj;
    eng::Ref<eng::ui::Text> playersJoinedText;

    void OnCreate() override;
    void OnEnable() override;
    void OnDestroy() override;

    void DisplayGameJoinedPlayers(int currentPlayerNumber, int totalPlayers, std::string_view playerName);
    void DisplayLobbyFullMessage();
    eng::Routine ShowGameReadyMessage();

private:
    int joinedSubscription = 0;
    int fullSubscription = 0;
};

}  // namespace kurvo

/*
 * Fills in the winner's name and a random message on each enabling, then hands over to the
 * game-over panel after a fixed delay. The win is not stored here; that happens when the game-over
 * panel is enabled.
 */
#include "game/screens/GameVictoryPanelController.h"

#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Reflection.h"
#include "engine/ui/Text.h"
#include "game/data/DataCollection.h"
#include "game/data/DataStorage.h"
#include "game/screens/ScreenController.h"

namespace kurvo {

void GameVictoryPanelController::Init() {
    if (auto* name = playerNameText.Get()) name->SetText(DataStorage::RetrieveHumanPlayerName());
    const auto& messages = DataCollection::WINNER_MESSAGES;
    // The pick is used as an index, so it must stay below the number of messages: with 4 of them,
    // from 0 to 3.
    const int pick = eng::Engine::Current().random.Range(0, static_cast<int>(messages.size()));
    if (auto* message = victoryMessageText.Get()) message->SetText(messages[static_cast<size_t>(pick)]);
    Invoke("AfterWaitShowGameOverPanel", CELEBRATION_SECONDS);
}

void GameVictoryPanelController::AfterWaitShowGameOverPanel() {
    ScreenController& screens = *ScreenController::Instance();
    // Enabling this panel pays out the win, so the handover must happen once for each victory.
    screens.ActivateGameOverPanel(true);
    screens.ActivateGameVictoryPanel(false);
}

}  // namespace kurvo

ENG_REGISTER_COMPONENT(kurvo::GameVictoryPanelController,
                       [](eng::TypeBuilder<kurvo::GameVictoryPanelController>& t) {
                           using P = kurvo::GameVictoryPanelController;
                           t.Field("victoryMessageText", &P::victoryMessageText)
                               .Field("playerNameText", &P::playerNameText)
                               .Op("AfterWaitShowGameOverPanel", &P::AfterWaitShowGameOverPanel);
                       });

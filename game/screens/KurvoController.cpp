/*
 * Starts the scene in two steps: creation restores the stored round and level into the game state,
 * and the start then builds the scenery and gameplay that ScreenController picks by that round.
 */
#include "game/screens/KurvoController.h"

#include "engine/core/Reflection.h"
#include "game/data/DataStorage.h"
#include "game/data/GameConstants.h"
#include "game/screens/ScreenController.h"
#include "game/state/GameManager.h"

namespace kurvo {

void KurvoController::DoInitialThings() {
    // The status is cleared together with the grant, which overwrites the balance, so later runs
    // keep the coins they have.
    if (DataStorage::RetrieveGameFirstRunStatus() == 1) {
        DataStorage::StoreGameFirstRunStatus(0);
        DataStorage::StoreEarnedCoins(GameConstants::GAME_FIRST_RUN_COINS_REWARD);
    }
    auto* state = GameManager::Instance();
    state->SetCurrentRoundIndex(DataStorage::RetrieveCurrentRoundIndex());
    state->SetCurrentLevelNumber(DataStorage::RetrieveCurrentLevelNumber());
    ScreenController::Instance()->ActivateBlackFlashPanel(true);
}

void KurvoController::OnStart() {
    auto* screens = ScreenController::Instance();
    screens->ActivateEnvironment(true);
    screens->ActivateGamePlay(true);
}

}  // namespace kurvo

ENG_REGISTER_COMPONENT(kurvo::KurvoController, [](eng::TypeBuilder<kurvo::KurvoController>& t) {
    t.Op("DoInitialThings", &kurvo::KurvoController::DoInitialThings);
});

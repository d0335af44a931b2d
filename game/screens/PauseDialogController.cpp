/*
 * Stops the match through the engine clock while the dialog is enabled and sets it going again on
 * every way out. Leaving takes several steps: LeaveMatch raises the flag and takes the gameplay
 * down, and a delayed call builds it up and closes the dialog. The flag must be raised before that
 * closing, since OnDisable reads it to decide whether music and engine come back.
 */
#include "game/screens/PauseDialogController.h"

#include "engine/core/Engine.h"
#include "engine/core/Reflection.h"
#include "game/cars/CameraFollow.h"
#include "game/cars/PlayerCarController.h"
#include "game/presentation/SoundManager.h"
#include "game/screens/MainMenuPanelController.h"
#include "game/screens/ScreenController.h"
#include "game/state/GameManager.h"

namespace kurvo {

namespace {

void SetTimeScale(float scale) {
    eng::Engine::Current().clock.timeScale = scale;
}

// Knocked out and waiting for a continue, the human has no car whose engine could be touched.
void EngineSound(bool on) {
    if (PlayerCarController* car = PlayerCarController::Instance()) car->EnableCarEngineSound(on);
}

}  // namespace

void PauseDialogController::OnEnable() {
    isMainMenuButtonPressed = false;
    SoundManager::GameMusic(false);
    EngineSound(false);
    ShowGameState();
    SetTimeScale(0);
}

void PauseDialogController::OnDisable() {
    // Done before the early return, so that time runs again however the dialog is closed.
    SetTimeScale(1);
    if (isMainMenuButtonPressed) return;
    const GameManager* game = GameManager::Instance();
    if (!game) return;
    // The switches are read now, not on opening, because the player may have changed them in the
    // dialog.
    if (game->IsEnableMusic()) SoundManager::GameMusic(true);
    if (game->IsEnableSounds()) EngineSound(true);
}

void PauseDialogController::OnResumeButtonClick() {
    SetTimeScale(1);
    SoundManager::ButtonClick();
    if (ScreenController* screens = ScreenController::Instance()) screens->ActivatePauseDialog(false);
}

void PauseDialogController::OnRetryButtonClick() {
    LeaveMatch();
    Invoke("LoadRetryGamePlay", REBUILD_DELAY);
}

void PauseDialogController::OnMainMenuButtonClick() {
    LeaveMatch();
    Invoke("LoadNewGamePlay", REBUILD_DELAY);
}

void PauseDialogController::LeaveMatch() {
    // The clock is set running before the callers queue their delayed calls, so that the wait does
    // not depend on frozen time.
    SetTimeScale(1);
    SoundManager::ButtonClick();
    isMainMenuButtonPressed = true;
    if (ScreenController* screens = ScreenController::Instance()) {
        screens->ActivateBlackFlashPanel(true);
        screens->ActivateGameHUDPanel(false);
        screens->ActivateGamePlay(false);
    }
}

void PauseDialogController::LoadNewGamePlay() {
    ScreenController* screens = ScreenController::Instance();
    if (!screens) return;
    screens->ActivateGamePlay(true);
    screens->ActivateMainMenuPanel(true);
    screens->ActivatePauseDialog(false);
}

// The match starts about 0.2 seconds after the click: 0.1 until this call and 0.1 more until
// StartRetryMatch.
void PauseDialogController::LoadRetryGamePlay() {
    ScreenController* screens = ScreenController::Instance();
    if (!screens) return;
    screens->ActivateGamePlay(true);
    // Closing with the flag set leaves the music off; StartMatch turns it on again a little later.
    screens->ActivatePauseDialog(false);
    // A call on a switched-off object still runs.
    Invoke("StartRetryMatch", REBUILD_DELAY);
}

void PauseDialogController::StartRetryMatch() {
    // The camera is made to look at the new car from the menu's view first, so that it flies
    // to the play view as after Play.
    CameraFollow* camera = CameraFollow::Instance();
    if (camera) camera->ResetUIBasedCameraSettings();
    MainMenuPanelController::StartMatch(camera);
}

}  // namespace kurvo

ENG_REGISTER_COMPONENT(kurvo::PauseDialogController, [](eng::TypeBuilder<kurvo::PauseDialogController>& t) {
    using P = kurvo::PauseDialogController;
    t.Base("SettingsTogglesDialog")
        .Field("isMainMenuButtonPressed", &P::isMainMenuButtonPressed)
        .Op("OnResumeButtonClick", &P::OnResumeButtonClick)
        .Op("OnRetryButtonClick", &P::OnRetryButtonClick)
        .Op("OnMainMenuButtonClick", &P::OnMainMenuButtonClick)
        .Op("LoadNewGamePlay", &P::LoadNewGamePlay)
        .Op("LoadRetryGamePlay", &P::LoadRetryGamePlay)
        .Op("StartRetryMatch", &P::StartRetryMatch);
});

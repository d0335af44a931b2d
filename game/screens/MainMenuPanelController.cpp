/*
 * Splits its work between the first start and each showing. Init, run at the start, unlocks the
 * free cars, fills in the stored name and copies the stored switches to the game state, which the
 * pause dialog later reads. OnEnable redraws the statistics and queues the camera's return, so
 * both are renewed whenever the menu comes back. The buttons lead to other screens, and Play goes
 * through StartMatch, which is static so that the pause dialog can start a match without a menu
 * object.
 */
#include "game/screens/MainMenuPanelController.h"

#include <string>

#include "KurvoConfig.h"
#include "engine/core/Reflection.h"
#include "engine/services/Analytics.h"
#include "engine/services/Device.h"
#include "engine/services/Services.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/cars/CameraFollow.h"
#include "game/data/DataStorage.h"
#include "game/data/GameConstants.h"
#include "game/match/GameController.h"
#include "game/presentation/SoundManager.h"
#include "game/screens/GameStatisticsDisplay.h"
#include "game/screens/ScreenController.h"
#include "game/state/GameManager.h"

namespace kurvo {

namespace {

// The three cars every player has from the start, whatever their listed costs.
constexpr int FREE_CARS = 3;

}  // namespace

void MainMenuPanelController::OnEnable() {
    DisplayGameStatistics();
    Invoke("ResetCameraCoroutine", CAMERA_RESET_DELAY);
}

void MainMenuPanelController::Init() {
    eng::Services::AnalyticsClient().LogEvent("GameOpened");
    // Cars 0, 1 and 2 are marked at every start, not just the first; writing the same value again
    // changes nothing.
    for (int car = 0; car < FREE_CARS; ++car) DataStorage::StoreCarLockStatus(car, GameConstants::ON_STAT);

    const std::string storedName = DataStorage::RetrieveHumanPlayerName();
    // The default name is not written into the field, which keeps whatever it shows when the
    // player has not chosen a name.
    if (storedName != GameConstants::DEFAULT_PLAYER_NAME)
        if (eng::ui::InputField* field = playerNameText.Get()) field->SetText(storedName);

    if (GameManager* game = GameManager::Instance()) {
        // Any stored value other than ON_STAT counts as off, for all three switches.
        game->SetIsEnableSounds(DataStorage::RetrieveEnableSounds() == GameConstants::ON_STAT);
        game->SetIsEnableMusic(DataStorage::RetrieveEnableMusic() == GameConstants::ON_STAT);
        game->SetIsEnableVibrate(DataStorage::RetrieveEnableVibrate() == GameConstants::ON_STAT);
    }
}

void MainMenuPanelController::DisplayGameStatistics() {
    GameStatisticsDisplay{earnedCoinsText, totalGameWonText, levelNumberText, roundNumberText, roundsSlider}
        .Refresh();
}

// The text is handed on as typed, even when empty.
void MainMenuPanelController::OnPlayerNameEntered() {
    if (eng::ui::InputField* field = playerNameText.Get()) DataStorage::StoreHumanPlayerName(field->text());
}

CameraFollow* MainMenuPanelController::Camera() const {
    return cameraFollow ? cameraFollow.Get() : CameraFollow::Instance();
}

// An ordinary method despite its name: Invoke calls it by that name once after the delay, so
// renaming it means changing the registration and the call in OnEnable too.
void MainMenuPanelController::ResetCameraCoroutine() {
    if (CameraFollow* camera = Camera()) camera->ResetUIBasedCameraSettings();
}

void MainMenuPanelController::OnPlayButtonClick() {
    SoundManager::ButtonClick();
    StartMatch(Camera());
}

// A missing camera skips the flight alone; the match still starts.
void MainMenuPanelController::StartMatch(CameraFollow* camera) {
    SoundManager::GameMusic(true);
    if (camera) camera->MoveCameraUIToGamePosition();
    // The lobby panel comes before StartGame because its OnCreate sets the hooks that report
    // joined players; started first, the match could find them empty.
    if (ScreenController* screens = ScreenController::Instance()) {
        screens->ActivateMainMenuPanel(false);
        screens->ActivateGameInstructionPanel(true);
    }
    if (GameController* match = GameController::Instance()) match->StartGame();
}

void MainMenuPanelController::OnCarsButtonClick() {
    SoundManager::ButtonClick();
    if (ScreenController* screens = ScreenController::Instance()) {
        screens->ActivateBlackFlashPanel(true);
        screens->ActivateMainMenuPanel(false);
        screens->ActivateCarsPanel(true);
    }
}

void MainMenuPanelController::OnSettingsButtonClick() {
    SoundManager::ButtonClick();
    // The dialog opens over the menu, which is left on.
    if (ScreenController* screens = ScreenController::Instance()) screens->ActivateSettingsDialog(true);
}

void MainMenuPanelController::OnRateGameButtonClick() {
    SoundManager::ButtonClick();
    eng::Services::AnalyticsClient().LogEvent("RateGame");
    // The prefix and the package id make a market link, which Android passes to a store app.
    eng::Services::App().OpenLink(std::string(RATE_LINK_PREFIX) + config::PACKAGE_ID);
}

}  // namespace kurvo

ENG_REGISTER_COMPONENT(kurvo::MainMenuPanelController,
                       [](eng::TypeBuilder<kurvo::MainMenuPanelController>& t) {
                           using M = kurvo::MainMenuPanelController;
                           t.Field("cameraFollow", &M::cameraFollow)
                               .Field("playerNameText", &M::playerNameText)
                               .Field("earnedCoinsText", &M::earnedCoinsText)
                               .Field("totalGameWonText", &M::totalGameWonText)
                               .Field("levelNumberText", &M::levelNumberText)
                               .Field("roundNumberText", &M::roundNumberText)
                               .Field("roundsSlider", &M::roundsSlider)
                               .Op("Init", &M::Init)
                               .Op("DisplayGameStatistics", &M::DisplayGameStatistics)
                               .Op("OnPlayerNameEntered", &M::OnPlayerNameEntered)
                               .Op("ResetCameraCoroutine", &M::ResetCameraCoroutine)
                               .Op("OnPlayButtonClick", &M::OnPlayButtonClick)
                               .Op("OnCarsButtonClick", &M::OnCarsButtonClick)
                               .Op("OnSettingsButtonClick", &M::OnSettingsButtonClick)
                               .Op("OnRateGameButtonClick", &M::OnRateGameButtonClick);
                       });

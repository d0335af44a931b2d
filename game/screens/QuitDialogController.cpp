/*
 * Stops the game clock when the dialog is enabled and settles it again in the button handlers. No
 * puts the saved rate back and hides the dialog through ScreenController; Yes sets the rate to 1
 * and asks the app to quit.
 */
#include "game/screens/QuitDialogController.h"

#include "engine/core/Engine.h"
#include "engine/core/Reflection.h"
#include "engine/services/Device.h"
#include "engine/services/Services.h"
#include "game/presentation/SoundManager.h"
#include "game/screens/ScreenController.h"

namespace kurvo {

void QuitDialogController::OnEnable() {
    auto& clock = eng::Engine::Current().clock;
    // Must be read before the clock is set to 0 below, or No would restore 0 and leave the game
    // frozen.
    rateBeforeOpening = clock.timeScale;
    clock.timeScale = 0;
}

void QuitDialogController::OnYesButtonClick() {
    eng::Engine::Current().clock.timeScale = 1;
    SoundManager::ButtonClick();
    eng::Services::App().Quit();
}

void QuitDialogController::OnNoButtonClick() {
    eng::Engine::Current().clock.timeScale = rateBeforeOpening;
    SoundManager::ButtonClick();
    if (auto* screens = ScreenController::Instance()) screens->ActivateQuitDialog(false);
}

}  // namespace kurvo

ENG_REGISTER_COMPONENT(kurvo::QuitDialogController, [](eng::TypeBuilder<kurvo::QuitDialogController>& t) {
    t.Op("OnYesButtonClick", &kurvo::QuitDialogController::OnYesButtonClick)
        .Op("OnNoButtonClick", &kurvo::QuitDialogController::OnNoButtonClick);
});

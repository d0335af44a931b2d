/*
 * Closes the settings dialog with a click sound, hiding it through ScreenController if there is
 * one. The toggles and their handlers come from the base class, SettingsTogglesDialog.
 */
#include "game/screens/SettingsDialogController.h"

#include "engine/core/Reflection.h"
#include "game/presentation/SoundManager.h"
#include "game/screens/ScreenController.h"

namespace kurvo {

void SettingsDialogController::OnCloseButtonClick() {
    SoundManager::ButtonClick();
    if (ScreenController* screens = ScreenController::Instance()) screens->ActivateSettingsDialog(false);
}

}  // namespace kurvo

ENG_REGISTER_COMPONENT(kurvo::SettingsDialogController,
                       [](eng::TypeBuilder<kurvo::SettingsDialogController>& t) {
                           // Points to the base type's registration, which holds the toggle fields
                           // and handlers, so only the close handler is added here.
                           t.Base("SettingsTogglesDialog")
                               .Op("OnCloseButtonClick",
                                   &kurvo::SettingsDialogController::OnCloseButtonClick);
                       });

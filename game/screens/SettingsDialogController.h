// The settings dialog of the main menu: only switches sound effects, music and vibration.
#pragma once
#include "game/screens/SettingsTogglesDialog.h"

namespace kurvo {

class SettingsDialogController : public SettingsTogglesDialog {
    ENG_COMPONENT(SettingsDialogController)
public:
    void OnEnable() override { ShowGameState(); }
    void OnCloseButtonClick();
};

}  // namespace kurvo

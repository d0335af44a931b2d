// The pause dialog: freezes the match, silences the music and the human's engine, offers the
// three switches, and leads back into the match or out of it with a fresh arena.
#pragma once
#include "game/screens/SettingsTogglesDialog.h"

namespace kurvo {

class PauseDialogController : public SettingsTogglesDialog {
    ENG_COMPONENT(PauseDialogController)
public:
    // The rebuilt gameplay object is created this long after the old one was destroyed, which
    // happens at the end of the frame.
    static constexpr float REBUILD_DELAY = 0.1f;

    // Set when the match is being left, so that the closing that follows does not bring the
    // match's sounds back; cleared each time the dialog opens.
    bool isMainMenuButtonPressed = false;

    void OnEnable() override;
    void OnDisable() override;

    void OnResumeButtonClick();
    // Starts the round again behind the main menu, as the game-over panel's Retry does after a
    // loss; nothing is stored.
    void OnRetryButtonClick();
    void OnMainMenuButtonClick();
    void LoadNewGamePlay();

private:
    void LeaveMatch();
};

}  // namespace kurvo

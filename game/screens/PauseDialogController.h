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
    // Leaves the match as Main Menu does and starts a new lobby of the same round at once,
    // without the main menu; nothing is stored.
    void OnRetryButtonClick();
    void OnMainMenuButtonClick();
    void LoadNewGamePlay();
    // Retry's two steps: the new gameplay object, then (once it has placed the human's car,
    // which it does when it starts, in the next frame) the new match.
    void LoadRetryGamePlay();
    void StartRetryMatch();

private:
    void LeaveMatch();
};

}  // namespace kurvo

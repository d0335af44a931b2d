// What the pause and the settings dialogs share: the three on/off switches. Each switch takes
// effect in the game state at once and is stored at once.
#pragma once
#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace eng::ui {
class Toggle;
}  // namespace eng::ui

namespace kurvo {

class SettingsTogglesDialog : public eng::Component {
    ENG_COMPONENT(SettingsTogglesDialog)
public:
    eng::Ref<eng::ui::Toggle> soundToggle;
    eng::Ref<eng::ui::Toggle> musicToggle;
    eng::Ref<eng::ui::Toggle> vibrateToggle;

    // Each plays the click first, so the click is gated by the setting from before the change.
    // Sound effects also reach the human's car at once.
    void OnSoundsToggleClick();
    // The music source itself is not touched: the next Play or the pause dialog's closing
    // applies the setting.
    void OnMusicToggleClick();
    void OnVibrateToggleClick();

protected:
    // Each toggle shows its game-state flag; setting it from here calls no handler.
    void ShowGameState();
};

}  // namespace kurvo

/*
 * Turns the positions of three toggles into settings. Each click handler plays the click, reads
 * its toggle, stores the value through DataStorage and sets the same flag in GameManager if there
 * is one; the sounds handler also updates the player's car. ShowGameState goes the other way and
 * sets the toggles from GameManager's flags.
 */
#include "game/screens/SettingsTogglesDialog.h"

#include "engine/core/Reflection.h"
#include "engine/ui/Toggle.h"
#include "game/cars/PlayerCarMovement.h"
#include "game/data/DataStorage.h"
#include "game/data/GameConstants.h"
#include "game/match/GameController.h"
#include "game/presentation/SoundManager.h"
#include "game/state/GameManager.h"

namespace kurvo {

namespace {

// A missing toggle reads as off, like any setting that is not exactly on.
bool IsOn(const eng::Ref<eng::ui::Toggle>& toggle) {
    const eng::ui::Toggle* t = toggle.Get();
    return t && t->isOn();
}

// Storage takes one of the two constants, while GameManager takes the bool itself, so each handler
// converts only for the store call.
int Stat(bool on) {
    return on ? GameConstants::ON_STAT : GameConstants::OFF_STAT;
}

// A missing toggle is skipped, so the others are still set.
void Show(const eng::Ref<eng::ui::Toggle>& toggle, bool on) {
    if (eng::ui::Toggle* t = toggle.Get()) t->SetIsOn(on);
}

}  // namespace

void SettingsTogglesDialog::OnSoundsToggleClick() {
    SoundManager::ButtonClick();
    // Reads the position and flips nothing, so the toggle must already have changed when this
    // handler runs.
    const bool on = IsOn(soundToggle);
    DataStorage::StoreEnableSounds(Stat(on));
    // The value is stored before this test, so the choice is kept even when no GameManager exists.
    if (GameManager* game = GameManager::Instance()) game->SetIsEnableSounds(on);
    // Outside a match, or while the knocked-out human waits for a continue, there is no car.
    if (GameController* match = GameController::Instance())
        if (PlayerCarMovement* car = match->playerCarObject.Get()) car->enableGameSounds = on;
}

void SettingsTogglesDialog::OnMusicToggleClick() {
    SoundManager::ButtonClick();
    const bool on = IsOn(musicToggle);
    DataStorage::StoreEnableMusic(Stat(on));
    if (GameManager* game = GameManager::Instance()) game->SetIsEnableMusic(on);
}

void SettingsTogglesDialog::OnVibrateToggleClick() {
    SoundManager::ButtonClick();
    const bool on = IsOn(vibrateToggle);
    DataStorage::StoreEnableVibrate(Stat(on));
    if (GameManager* game = GameManager::Instance()) game->SetIsEnableVibrate(on);
}

void SettingsTogglesDialog::ShowGameState() {
    const GameManager* game = GameManager::Instance();
    // Without a game state the toggles keep the position they have.
    if (!game) return;
    Show(soundToggle, game->IsEnableSounds());
    Show(musicToggle, game->IsEnableMusic());
    Show(vibrateToggle, game->IsEnableVibrate());
}

}  // namespace kurvo

ENG_REGISTER_COMPONENT(kurvo::SettingsTogglesDialog, [](eng::TypeBuilder<kurvo::SettingsTogglesDialog>& t) {
    using D = kurvo::SettingsTogglesDialog;
    t.Field("soundToggle", &D::soundToggle)
        .Field("musicToggle", &D::musicToggle)
        .Field("vibrateToggle", &D::vibrateToggle)
        .Op("OnSoundsToggleClick", &D::OnSoundsToggleClick)
        .Op("OnMusicToggleClick", &D::OnMusicToggleClick)
        .Op("OnVibrateToggleClick", &D::OnVibrateToggleClick);
});

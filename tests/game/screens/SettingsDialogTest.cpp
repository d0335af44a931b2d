/*
 * Tests the settings dialog's logic on switches made by the rig, without a screen template.
 * Opening the dialog copies the game state into the switches, and flipping one writes both the
 * stored setting and the game state. Music that is already playing carries on either way.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/screens/SettingsDialogController.h"
#include "tests/game/screens/DialogRig.h"

namespace {

using Events = std::vector<std::string>;
using kurvo::DataStorage;
using test::DialogRig;

struct SettingsRig : DialogRig<kurvo::SettingsDialogController> {
    // The base class builds the screen object. It must be put in the switcher's field before
    // ActivateSettingsDialog can open it.
    SettingsRig() : DialogRig("Settings", true, true) { screens->settingsDialog = screen; }
};

TEST(SettingsDialog, SwitchesStoreAndSetTheGameStateButLeaveTheMusicAlone) {
    SettingsRig rig;
    rig.game->isEnableSounds = false;
    rig.screens->ActivateSettingsDialog(true);
    EXPECT_FALSE(rig.soundSwitch.isOn());
    EXPECT_TRUE(rig.musicSwitch.isOn());
    EXPECT_TRUE(rig.vibrateSwitch.isOn());
    // Sounds go back on after the switch positions are checked, so the clicks counted at the end
    // can be heard.
    rig.game->isEnableSounds = true;

    rig.sound->EnableGameMusic(true);
    rig.Mark();
    rig.Flip(rig.musicSwitch, &kurvo::SettingsTogglesDialog::OnMusicToggleClick);
    EXPECT_EQ(DataStorage::RetrieveEnableMusic(), 0);
    EXPECT_FALSE(rig.game->isEnableMusic);
    EXPECT_TRUE(rig.Music().IsPlaying());
    rig.Flip(rig.musicSwitch, &kurvo::SettingsTogglesDialog::OnMusicToggleClick);
    EXPECT_EQ(DataStorage::RetrieveEnableMusic(), 1);
    EXPECT_TRUE(rig.game->isEnableMusic);
    EXPECT_TRUE(rig.Music().IsPlaying());

    rig.dialog.OnCloseButtonClick();
    EXPECT_FALSE(rig.Shown(rig.screens->settingsDialog));
    // One click for each of the two flips and one for the close button.
    EXPECT_EQ(rig.Events(), (Events{"play Click", "play Click", "play Click"}));
}

}  // namespace

// A dialog with its three switches on its own screen object, for the pause and settings tests.
#pragma once
#include "engine/ui/Toggle.h"
#include "game/screens/SettingsTogglesDialog.h"
#include "tests/game/screens/ScreenRig.h"

namespace test {

template <class Dialog>
struct DialogRig : test::ScreenRig {
    eng::GameObject& screen;
    Dialog& dialog;
    eng::ui::Toggle& soundSwitch;
    eng::ui::Toggle& musicSwitch;
    eng::ui::Toggle& vibrateSwitch;

    DialogRig(const char* name, bool sounds, bool musicOn)
        : ScreenRig(sounds, musicOn),
          screen(Screen(name)),
          dialog(screen.AddComponent<Dialog>()),
          soundSwitch(AddToggle(screen, "Sound")),
          musicSwitch(AddToggle(screen, "Music")),
          vibrateSwitch(AddToggle(screen, "Vibrate")) {
        dialog.soundToggle = soundSwitch;
        dialog.musicToggle = musicSwitch;
        dialog.vibrateToggle = vibrateSwitch;
    }
    // What a tap on the switch does: it flips, then calls its handler.
    void Flip(eng::ui::Toggle& t, void (kurvo::SettingsTogglesDialog::*handler)()) {
        t.SetIsOn(!t.isOn());
        (dialog.*handler)();
    }
};

}  // namespace test

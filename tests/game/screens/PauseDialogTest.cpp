/*
 * Drives the pause dialog's button and switch handlers directly on a small rig and checks what
 * they leave behind: clock rate, music, car engine sound, stored settings and visible panels.
 * PauseRig sets up a running match with its music, Pause() opens the dialog, and each test then
 * flips switches or leaves through a button. Opening must come before the flips, because the tests
 * compare the state at the pause with the state after Resume. CarRig adds a match with a car, so
 * that the sound setting can be followed as far as the engine. The music and leave tests are run
 * once per parameter, each time on a new rig.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/cars/PlayerCarController.h"
#include "game/cars/PlayerCarMovement.h"
#include "game/match/GameController.h"
#include "game/screens/PauseDialogController.h"
#include "tests/game/screens/DialogRig.h"

namespace {

using Events = std::vector<std::string>;
using kurvo::DataStorage;
using test::DialogRig;

struct PauseRig : DialogRig<kurvo::PauseDialogController> {
    // Links the dialog's screen to the panel switcher first, since Pause() opens the dialog
    // through the switcher. The 30 frames let the match run for a while before a test reads the
    // music's position.
    PauseRig(bool sounds = true, bool musicOn = true) : DialogRig("Pause", sounds, musicOn) {
        screens->pauseDialog = screen;
        screens->ActivateGameHUDPanel(true);
        // The match is running with its music.
        sound->EnableGameMusic(true);
        f.Frames(30);
    }
    // Opens the dialog through the panel switcher, as opposed to calling the dialog itself, then
    // runs one frame so that its effects can be checked.
    void Pause() {
        screens->ActivatePauseDialog(true);
        f.Frames(1);
    }
    float TimeScale() const { return f.engine.clock.timeScale; }
};

TEST(PauseDialog, OpeningFreezesTheMatchAndShowsTheSettings) {
    PauseRig rig(true, true);
    // Vibration is set to the opposite of the other two settings, so a switch that showed a fixed
    // value or the wrong setting would be noticed.
    rig.game->isEnableVibrate = false;
    rig.Pause();
    EXPECT_EQ(rig.TimeScale(), 0);
    EXPECT_FALSE(rig.Music().IsPlaying());
    // Paused is checked as well as not playing: stopped music would also be silent but could not
    // go on from the same place.
    EXPECT_TRUE(rig.Music().IsPaused());
    EXPECT_TRUE(rig.soundSwitch.isOn());
    EXPECT_TRUE(rig.musicSwitch.isOn());
    EXPECT_FALSE(rig.vibrateSwitch.isOn());
}

// One path through the dialog. The setting after it is musicAtStart != flip: true and true gives
// off, so the music stays silent and 0 is stored. Without a flip nothing may be written, hence -1.
struct MusicCase {
    const char* label;
    bool musicAtStart;
    bool flip;
    bool playingAfterResume;
    int stored;  // -1: nothing stored
};

class PauseMusic : public testing::TestWithParam<MusicCase> {};

TEST_P(PauseMusic, AppliesTheMusicSettingWhenResumed) {
    const MusicCase& c = GetParam();
    PauseRig rig(true, c.musicAtStart);
    // Taken before the pause, to be compared with the position right after Resume.
    const double playedBefore = rig.Music().Time();
    rig.Pause();
    if (c.flip) rig.Flip(rig.musicSwitch, &kurvo::SettingsTogglesDialog::OnMusicToggleClick);
    rig.dialog.OnResumeButtonClick();
    EXPECT_EQ(rig.TimeScale(), 1);
    EXPECT_FALSE(rig.Shown(rig.screens->pauseDialog));
    EXPECT_EQ(rig.Music().IsPlaying(), c.playingAfterResume);
    // The position is compared only where music was playing before the pause. In the case that
    // starts with music off there is no earlier position to go back to. No frame runs between
    // Resume and this check, so the two times can be equal.
    if (c.playingAfterResume && c.musicAtStart) {
        EXPECT_DOUBLE_EQ(rig.Music().Time(), playedBefore);
    }
    if (c.stored >= 0) {
        EXPECT_EQ(DataStorage::RetrieveEnableMusic(), c.stored);
    } else {
        EXPECT_FALSE(rig.store.Has("EnableMusics"));
    }
    EXPECT_EQ(rig.game->isEnableMusic, c.musicAtStart != c.flip);
}

INSTANTIATE_TEST_SUITE_P(Screens, PauseMusic,
                         testing::Values(MusicCase{"OnSwitchedOffStaysSilent", true, true, false, 0},
                                         MusicCase{"OffSwitchedOnStarts", false, true, true, 1},
                                         MusicCase{"OnResumes", true, false, true, -1},
                                         MusicCase{"OffStaysSilent", false, false, false, -1}),
                         [](const testing::TestParamInfo<MusicCase>& info) {
                             // The label becomes part of the test's name, so it must be unique and
                             // made of letters, digits or underscores.
                             return std::string(info.param.label);
                         });

// Music starts off here, and the expected list holds clicks alone. Four handlers run but two
// clicks are expected: the first and third flips start with sound on, while the second flip and
// Resume find it off.
TEST(PauseDialog, SoundSwitchClicksWithTheSettingFromBeforeTheChange) {
    PauseRig rig(true, false);
    rig.Pause();
    rig.Mark();
    rig.Flip(rig.soundSwitch, &kurvo::SettingsTogglesDialog::OnSoundsToggleClick);  // on -> off: heard
    EXPECT_EQ(DataStorage::RetrieveEnableSounds(), 0);
    EXPECT_FALSE(rig.game->isEnableSounds);
    rig.Flip(rig.soundSwitch, &kurvo::SettingsTogglesDialog::OnSoundsToggleClick);  // off -> on: silent
    rig.Flip(rig.soundSwitch, &kurvo::SettingsTogglesDialog::OnSoundsToggleClick);  // on -> off: heard
    rig.dialog.OnResumeButtonClick();                                               // silent now
    EXPECT_EQ(rig.Events(), (Events{"play Click", "play Click"}));
    // Three flips from on end at off (1, 0, 1, 0), and Resume must not change that.
    EXPECT_EQ(DataStorage::RetrieveEnableSounds(), 0);
}

// Two flips cover both directions. After each one the stored value and the live flag must agree,
// so the change counts at once and not only after Resume.
TEST(PauseDialog, VibrationSwitchIsStoredAndTakesEffect) {
    PauseRig rig;
    rig.Pause();
    rig.Flip(rig.vibrateSwitch, &kurvo::SettingsTogglesDialog::OnVibrateToggleClick);
    EXPECT_EQ(DataStorage::RetrieveEnableVibrate(), 0);
    EXPECT_FALSE(rig.game->isEnableVibrate);
    rig.Flip(rig.vibrateSwitch, &kurvo::SettingsTogglesDialog::OnVibrateToggleClick);
    EXPECT_EQ(DataStorage::RetrieveEnableVibrate(), 1);
    EXPECT_TRUE(rig.game->isEnableVibrate);
}

class PauseLeave : public testing::TestWithParam<const char*> {};

// Main Menu leaves the match for a fresh arena behind the main menu without bringing the
// match's music back; nothing is stored. (Retry, which goes on into a new lobby, is tried in
// the scene Game: PauseRetryInTheGameTest.)
TEST_P(PauseLeave, RebuildsBehindTheMainMenuWithoutRestoringSounds) {
    PauseRig rig;
    DataStorage::StoreEarnedCoins(130);
    rig.Pause();
    // Made a std::string so that == compares the characters; two const char* would be compared by
    // address.
    const std::string op = GetParam();
    if (op == "OnMainMenuButtonClick")
        rig.dialog.OnMainMenuButtonClick();
    else
        rig.dialog.OnRetryButtonClick();
    EXPECT_EQ(rig.TimeScale(), 1);
    EXPECT_TRUE(rig.Shown(rig.screens->blackFlashPanel));
    EXPECT_FALSE(rig.Shown(rig.screens->gameHUDPanel));
    // The press alone does not close the dialog. It stays up behind the flash until the main menu
    // replaces it.
    EXPECT_TRUE(rig.Shown(rig.screens->pauseDialog));
    // The two waits bracket the change: at 0.08 s the menu must still be hidden, and at 0.13 s in
    // total it must be up. Game time has to be running again for this, which the clock rate check
    // above ensures.
    rig.RunUntil(rig.f.engine.clock.time + 0.08);
    EXPECT_FALSE(rig.Shown(rig.screens->mainMenuPanel));
    rig.RunUntil(rig.f.engine.clock.time + 0.05);
    EXPECT_TRUE(rig.Shown(rig.screens->mainMenuPanel));
    EXPECT_FALSE(rig.Shown(rig.screens->pauseDialog));
    EXPECT_FALSE(rig.Music().IsPlaying());
    EXPECT_EQ(DataStorage::RetrieveEarnedCoins(), 130);
    EXPECT_FALSE(rig.store.Has("CurrentRoundIndex"));

    // The next match's pause and Resume bring the music back: the earlier flag is gone.
    rig.sound->EnableGameMusic(true);
    rig.Pause();
    rig.dialog.OnResumeButtonClick();
    EXPECT_TRUE(rig.Music().IsPlaying());
}

INSTANTIATE_TEST_SUITE_P(Screens, PauseLeave, testing::Values("OnMainMenuButtonClick"));

// The human's car in a match: its engine hums from the start; the sound setting reaches it.
struct CarRig : PauseRig {
    // The members are initialised in this order and build on one another: the car is created under
    // the match, and the engine source is added to the car's object.
    kurvo::GameController& match;
    kurvo::PlayerCarMovement& movement;
    eng::AudioSource& engine;

    explicit CarRig(bool sounds)
        : PauseRig(sounds, true),
          match(f.scene().CreateObject("GamePlay").AddComponent<kurvo::GameController>()),
          movement(
              f.scene().CreateObject("Car", &match.GetTransform()).AddComponent<kurvo::PlayerCarMovement>()),
          engine(movement.Object().AddComponent<eng::AudioSource>()) {
        engine.clip = test::ToneClip("Engine", 2.0);
        engine.loop = true;
        auto& controller = movement.Object().AddComponent<kurvo::PlayerCarController>();
        // The engine source is handed over before the first frame runs, so the controller already
        // has it in that frame.
        controller.carEngineAS = engine;
        f.Frames(1);
        // With sounds off the engine never starts, so that case also shows that Resume does not
        // start a silent engine.
        if (sounds) engine.Play();
    }
};

// The hum returns only if sounds were on and were not switched off: on without a flip gives true,
// on with a flip gives false, and off gives false.
TEST(PauseDialog, EngineSoundPausesAndComesBackWithTheSoundSetting) {
    struct Case {
        const char* label;
        bool sounds;
        bool switchOff;
        bool humAfterResume;
    } cases[] = {{"SoundsOn", true, false, true},
                 {"SwitchedOff", true, true, false},
                 {"SoundsOff", false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CarRig rig(c.sounds);
        // Stops here unless the match has picked up this very car; the checks below are about the
        // car of the running match.
        ASSERT_EQ(rig.match.playerCarObject.Get(), &rig.movement);
        EXPECT_EQ(rig.movement.enableGameSounds, c.sounds);
        rig.Pause();
        EXPECT_FALSE(rig.engine.IsPlaying());
        if (c.switchOff) rig.Flip(rig.soundSwitch, &kurvo::SettingsTogglesDialog::OnSoundsToggleClick);
        rig.dialog.OnResumeButtonClick();
        EXPECT_EQ(rig.engine.IsPlaying(), c.humAfterResume);
        // The car plays no skid or contact sounds either once sound effects are off.
        EXPECT_EQ(rig.movement.enableGameSounds, c.sounds && !c.switchOff);
    }
}

TEST(PauseDialog, WithoutTheHumansCarTheRestStillRuns) {
    PauseRig rig;
    auto& match = rig.f.scene().CreateObject("GamePlay").AddComponent<kurvo::GameController>();
    rig.f.Frames(1);
    // Makes sure the match really has no car, which is the condition this test is about.
    ASSERT_FALSE(match.playerCarObject);
    rig.Pause();
    rig.Flip(rig.soundSwitch, &kurvo::SettingsTogglesDialog::OnSoundsToggleClick);
    rig.dialog.OnResumeButtonClick();
    EXPECT_EQ(DataStorage::RetrieveEnableSounds(), 0);
    // The sound switch governs effects, not music, so the music must return although sounds are
    // now off.
    EXPECT_TRUE(rig.Music().IsPlaying());
}

}  // namespace

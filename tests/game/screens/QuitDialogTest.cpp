/*
 * Drives the back key and the dialog's two answers through a small scene built by hand. The
 * fixture wires both dialogs into the panel switcher; a test then sets up what lies behind,
 * presses back and calls the answer directly on the dialog's controller. The outcome is read from
 * the panels' active flags, the clock's time scale and, after Yes, the engine's quit request.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Input.h"
#include "game/screens/BackScreenController.h"
#include "game/screens/QuitDialogController.h"
#include "game/screens/ScreenController.h"
#include "tests/support/GameFixture.h"

namespace {

// The panel switcher with the quit and pause dialogs, both off, and the back-key watcher.
struct QuitDialogFixture : test::GameFixture {
    kurvo::ScreenController* screens = nullptr;
    eng::GameObject* quit = nullptr;
    eng::GameObject* pause = nullptr;

    QuitDialogFixture() {
        auto& root = scene().CreateObject("Screens");
        screens = &root.AddComponent<kurvo::ScreenController>();
        root.AddComponent<kurvo::BackScreenController>();
        quit = &scene().CreateObject("QuitDialog", &root.GetTransform());
        quit->SetActive(false);
        quit->AddComponent<kurvo::QuitDialogController>();
        pause = &scene().CreateObject("PauseDialog", &root.GetTransform());
        pause->SetActive(false);
        screens->quitDialog = quit;
        screens->pauseDialog = pause;
        Frames(1);
    }
    // The frame lets the watcher act on the key, so a test can check the dialog right after the
    // call.
    void PressBack() {
        input.PressBack();
        Frames(1);
    }
    kurvo::QuitDialogController& dialog() { return *quit->GetComponent<kurvo::QuitDialogController>(); }
    float rate() { return engine.clock.timeScale; }
};

TEST(QuitDialog, BackKeyOpensTheDialogAndFreezesTheClockOnce) {
    QuitDialogFixture f;
    f.PressBack();
    EXPECT_TRUE(f.quit->activeSelf());
    EXPECT_EQ(f.rate(), 0);
    // A second press while it is open changes nothing, and No still thaws the clock.
    f.PressBack();
    EXPECT_TRUE(f.quit->activeSelf());
    // Had the second press saved the rate again, it would have saved 0, and No would leave the
    // clock frozen.
    f.dialog().OnNoButtonClick();
    EXPECT_FALSE(f.quit->activeSelf());
    EXPECT_EQ(f.rate(), 1);
}

TEST(QuitDialog, NoGivesTheClockBackTheRateItHadWhenTheDialogOpened) {
    struct Case {
        const char* behind;
        float rateBehind;
    } cases[] = {{"nothing", 1.0f}, {"the pause dialog", 0.0f}, {"a slowed clock", 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behind);
        QuitDialogFixture f;
        if (c.rateBehind == 0) f.screens->ActivatePauseDialog(true);
        // Set after the pause dialog is opened, so the case's rate stands whatever opening it did
        // to the clock.
        f.engine.clock.timeScale = c.rateBehind;
        f.PressBack();
        EXPECT_EQ(f.rate(), 0);
        f.dialog().OnNoButtonClick();
        // With 0.5 behind, the rate goes 0.5, 0, 0.5; a No that simply set 1 would pass the first
        // case alone.
        EXPECT_EQ(f.rate(), c.rateBehind);
        EXPECT_EQ(f.pause->activeSelf(), c.rateBehind == 0);
    }
}

TEST(QuitDialog, YesThawsTheClockAndQuits) {
    QuitDialogFixture f;
    f.screens->ActivatePauseDialog(true);
    f.engine.clock.timeScale = 0;
    f.PressBack();
    f.dialog().OnYesButtonClick();
    // The rate behind was 0, so Yes does not restore it as No would: it sets the clock running.
    EXPECT_EQ(f.rate(), 1);
    EXPECT_TRUE(f.engine.QuitRequested());
}

}  // namespace

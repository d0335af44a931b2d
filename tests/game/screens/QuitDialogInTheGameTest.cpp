// The quit dialog in the scene Game, answered by touch whatever screen change is under way.
#include <gtest/gtest.h>

#include "engine/assets/AssetLibrary.h"
#include "engine/assets/Template.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Scene.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/WidgetPath.h"
#include "engine/ui/WidgetPress.h"
#include "game/data/DataStorage.h"
#include "game/screens/ScreenController.h"
#include "tests/support/GameFixture.h"

namespace {

TEST(QuitDialogInTheGame, TheDialogOpenedDuringTheBlackFlashCanBeAnsweredAndTheFlashThenEnds) {
    // The dialog freezes the clock, and with it the flash that catches every touch: the dialog
    // must lie above the flash, or the player could never answer it.
    eng::AudioSystem audio{eng::AudioBackend::Null};
    test::GameFixture f;
    eng::ui::UiSystem ui;
    eng::AssetLibrary library;
    f.engine.AddSystem(audio);
    f.engine.AddSystem(ui);
    kurvo::DataStorage::StoreGameFirstRunStatus(0);
    eng::InstallSceneLoader(f.engine);
    f.engine.LoadScene("Game");
    f.Frames(60);
    kurvo::ScreenController* screens = kurvo::ScreenController::Instance();
    ASSERT_NE(screens, nullptr);
    eng::GameObject* flash = screens->blackFlashPanel.Get();
    eng::GameObject* quit = screens->quitDialog.Get();
    ASSERT_TRUE(flash && quit);

    screens->ActivateBlackFlashPanel(true);
    f.Frames(2);
    ASSERT_TRUE(flash->activeSelf());
    f.input.PressBack();
    f.Frames(30);
    ASSERT_TRUE(quit->activeSelf());
    EXPECT_TRUE(flash->activeSelf());  // frozen with the clock

    eng::ui::PressResult r =
        eng::ui::PressWidget(f.engine, f.input, eng::ui::ObjectPath(*quit) + "/Box/NoButton");
    EXPECT_TRUE(r.reached) << r.message << " (taken by " << r.takenBy << ")";
    EXPECT_FALSE(quit->activeSelf());
    EXPECT_EQ(f.engine.clock.timeScale, 1.0f);
    f.Frames(120);
    EXPECT_FALSE(flash->activeSelf());
    f.engine.RemoveSystem(ui);
    f.engine.RemoveSystem(audio);
}

}  // namespace

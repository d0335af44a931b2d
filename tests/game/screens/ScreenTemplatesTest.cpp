/*
 * Tests the shipped screen templates by loading them under a real canvas and using them by touch.
 * A test makes a UiRig, loads a template into the matching field of the panel switcher, opens it,
 * and then presses widgets by their path or lets game time pass. Results are read from the
 * controllers' widgets, the stored settings, the game state and the logs of sounds and services.
 * Loading has to come before the panel is opened, because the switcher otherwise still holds the
 * rig's empty object.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/screens/GameHUDController.h"
#include "game/screens/GameInstructionPanelController.h"
#include "game/screens/MainMenuPanelController.h"
#include "game/screens/PauseDialogController.h"
#include "game/screens/SettingsDialogController.h"
#include "tests/game/screens/UiRig.h"

namespace {

using test::UiRig;

// Pairs a template's name under @screens/ with the switcher field it belongs in. The field is a
// pointer to member because the table outlives the rigs: each test case applies it to its own
// switcher with rig.screens->*field.
struct Screen {
    const char* name;
    eng::Ref<eng::GameObject> kurvo::ScreenController::*field;
};

// The names need not match the fields: the Garage template goes into carsPanel, not into
// carsGarrageObj.
const Screen SCREENS[] = {
    {"Lobby", &kurvo::ScreenController::gameInstructionPanel},
    {"HUD", &kurvo::ScreenController::gameHUDPanel},
    {"SettingsDialog", &kurvo::ScreenController::settingsDialog},
    {"MainMenu", &kurvo::ScreenController::mainMenuPanel},
    {"PauseDialog", &kurvo::ScreenController::pauseDialog},
    {"Garage", &kurvo::ScreenController::carsPanel},
};

struct Size {
    int width, height;
};

// Every screen, shown on phones from 1280x720 to 2960x1440 and a 4:3 tablet, keeps its widgets on
// the screen, its text at least 18 pixels high and its buttons at least 60 pixels high.
TEST(ScreenTemplates, FitAndStayReadableOnEveryScreen) {
    for (Size size :
         {Size{1280, 720}, Size{1920, 1080}, Size{2960, 1440}, Size{2436, 1125}, Size{2048, 1536}}) {
        for (const Screen& s : SCREENS) {
            SCOPED_TRACE(std::string(s.name) + " at " + std::to_string(size.width) + "x" +
                         std::to_string(size.height));
            // A new rig for each pair of size and screen, so the canvas is created with the screen
            // size already set and no earlier screen adds its widgets to the visit.
            UiRig rig(size.width, size.height);
            eng::GameObject* screen = rig.Load(s.name, rig.screens->*s.field);
            ASSERT_NE(screen, nullptr);
            screen->SetActive(true);
            int texts = 0;
            eng::ui::VisitUi(rig.f.engine, [&](const eng::ui::UiNode& n) {
                const eng::ui::ScreenRect& r = n.rect;
                // Half a pixel of slack on each side lets a widget that touches the edge pass
                // despite rounding.
                EXPECT_GE(r.min.x, -0.5f) << n.object->Name();
                EXPECT_GE(r.min.y, -0.5f) << n.object->Name();
                EXPECT_LE(r.max().x, size.width + 0.5f) << n.object->Name();
                EXPECT_LE(r.max().y, size.height + 0.5f) << n.object->Name();
                if (auto* text = n.object->GetComponent<eng::ui::Text>()) {
                    ++texts;
                    // The font size is in the template's units, and the layout scale turns it into
                    // screen pixels: size 24 at scale 0.75 gives exactly the 18 that is still
                    // accepted.
                    EXPECT_GE(text->fontSize * n.layout.scale.y, 18.0f) << n.object->Name();
                }
                if (n.object->GetComponent<eng::ui::Button>()) {
                    EXPECT_GE(r.size.y, 60.0f) << n.object->Name();
                }
            });
            // Without this a screen that shows nothing would pass, since the checks above run just
            // for the nodes visited.
            EXPECT_GT(texts, 0);
        }
    }
}

TEST(ScreenTemplates, LobbyRunsItsMessagesFromTheTemplate) {
    UiRig rig;
    rig.Load("Lobby", rig.screens->gameInstructionPanel);
    rig.screens->ActivateGameInstructionPanel(true);
    auto* lobby = kurvo::GameInstructionPanelController::Instance();
    ASSERT_NE(lobby, nullptr);
    // These references are filled from the template, so a widget missing there stops the test
    // here, before it is dereferenced below.
    ASSERT_TRUE(lobby->readyMessageObj && lobby->goMessageObj && lobby->playersJoinedText);
    EXPECT_TRUE(lobby->readyMessageObj->activeSelf());
    EXPECT_FALSE(lobby->goMessageObj->activeSelf());
    lobby->DisplayGameJoinedPlayers(2, 10, "Mika");
    EXPECT_EQ(lobby->playersJoinedText->text(), "2/10 Mika joined!");
    // This is an absolute clock time, not a wait: the rig's clock is still near zero here, so the
    // go message has to appear within about two and a half seconds of opening.
    rig.RunUntil(2.5);
    EXPECT_TRUE(lobby->goMessageObj->activeSelf());
}

TEST(ScreenTemplates, HudPauseButtonAndHandHints) {
    UiRig rig;
    rig.Load("HUD", rig.screens->gameHUDPanel);
    // The second pass opens the same HUD again and expects the hints back, which fails if hiding
    // them in the first match were permanent or their timer were not restarted.
    for (int match = 0; match < 2; ++match) {
        SCOPED_TRACE(match);
        rig.screens->ActivateGameHUDPanel(true);
        auto* hud = kurvo::GameHUDController::Instance();
        ASSERT_NE(hud, nullptr);
        hud->ResetPlayerKilled();
        EXPECT_EQ(hud->playerKilledText->text(), "Kill:0");
        EXPECT_TRUE(hud->leftHandInstructionObj->activeSelf());
        EXPECT_TRUE(hud->rightHandInstructionObj->activeSelf());
        // The two waits bracket the moment the hints go: still there 2.8 seconds after opening,
        // gone at 3.2. Both are added to the current time because the second pass starts with the
        // clock already advanced.
        rig.RunUntil(rig.f.engine.clock.time + 2.8);
        EXPECT_TRUE(hud->leftHandInstructionObj->activeSelf());
        rig.RunUntil(rig.f.engine.clock.time + 0.4);
        EXPECT_FALSE(hud->leftHandInstructionObj->activeSelf());
        EXPECT_FALSE(hud->rightHandInstructionObj->activeSelf());

        rig.Mark();
        rig.Press("HUD/PauseButton");
        EXPECT_TRUE(rig.Shown(rig.screens->pauseDialog));
        EXPECT_EQ(rig.Events(), std::vector<std::string>{"play Click"});
        // Both panels are closed so that the next pass opens the HUD afresh. The pause dialog sets
        // the time scale to 0 while open, and the next pass has to let time run.
        rig.screens->ActivatePauseDialog(false);
        rig.screens->ActivateGameHUDPanel(false);
    }
}

TEST(ScreenTemplates, SettingsDialogSwitchesByTouch) {
    UiRig rig;
    rig.Load("SettingsDialog", rig.screens->settingsDialog);
    // Set before the dialog opens, because the switches take their position from the game state at
    // that point. With vibration off and the other two on, the taps must change values in both
    // directions, so a handler that stored a constant would fail.
    rig.game->isEnableVibrate = false;
    rig.screens->ActivateSettingsDialog(true);
    rig.f.Frames(1);
    for (const char* toggle : {"SoundToggle", "MusicToggle", "VibrateToggle"})
        rig.Press(std::string("SettingsDialog/Card/") + toggle);
    EXPECT_EQ(kurvo::DataStorage::RetrieveEnableSounds(), 0);
    EXPECT_EQ(kurvo::DataStorage::RetrieveEnableMusic(), 0);
    EXPECT_EQ(kurvo::DataStorage::RetrieveEnableVibrate(), 1);
    EXPECT_FALSE(rig.game->isEnableSounds);
    EXPECT_FALSE(rig.game->isEnableMusic);
    EXPECT_TRUE(rig.game->isEnableVibrate);
    rig.Press("SettingsDialog/Card/CloseButton");
    EXPECT_FALSE(rig.Shown(rig.screens->settingsDialog));
}

// Both dialogs' switches say their state in words, and the word follows a tap; the cards are
// opaque, so nothing of the world (a rival's name tag) shows through them.
TEST(ScreenTemplates, DialogSwitchesSayOnOrOffOverAnOpaqueCard) {
    for (bool pause : {true, false}) {
        SCOPED_TRACE(pause ? "pause dialog" : "settings dialog");
        UiRig rig;
        const std::string name = pause ? "PauseDialog" : "SettingsDialog";
        eng::GameObject* dialog =
            rig.Load(name, pause ? rig.screens->pauseDialog : rig.screens->settingsDialog);
        ASSERT_NE(dialog, nullptr);
        // Turning music off before the dialog opens gives one switch that starts on OFF beside two
        // that start on ON, so both words are checked before and after a tap.
        rig.game->isEnableMusic = false;
        if (pause)
            rig.screens->ActivatePauseDialog(true);
        else
            rig.screens->ActivateSettingsDialog(true);
        rig.f.Frames(1);
        // Joins the words of both marks that are visible. If both showed at once the result would
        // be "ONOFF", and if neither did it would be empty, so either mistake fails the
        // comparison. Visibility is checked through the whole hierarchy because the ON word sits
        // under the check mark and disappears with it.
        const auto shownWord = [&](const char* toggle) {
            std::string word;
            for (const char* mark : {"/Box/Check/Word", "/Box/Off"}) {
                eng::Transform* t = dialog->GetTransform().Find(std::string("Card/") + toggle + mark);
                if (t && t->Object().activeInHierarchy())
                    word += t->Object().GetComponent<eng::ui::Text>()->text();
            }
            return word;
        };
        EXPECT_EQ(shownWord("SoundToggle"), "ON");
        EXPECT_EQ(shownWord("MusicToggle"), "OFF");
        EXPECT_EQ(shownWord("VibrateToggle"), "ON");
        rig.Press(name + "/Card/SoundToggle");
        rig.Press(name + "/Card/MusicToggle");
        EXPECT_EQ(shownWord("SoundToggle"), "OFF");
        EXPECT_EQ(shownWord("MusicToggle"), "ON");
        EXPECT_EQ(dialog->GetTransform().Find("Card")->Object().GetComponent<eng::ui::Image>()->color.a,
                  1.0f);
    }
}

TEST(ScreenTemplates, MainMenuShowsItsStatisticsAndTakesANameByTouch) {
    UiRig rig;
    // The statistics are set before the menu is loaded, so its first frame has to pick them up.
    // The round index counts from zero and the label from one: index 1 is shown as "Round-2".
    kurvo::DataStorage::StoreEarnedCoins(130);
    kurvo::DataStorage::StoreTotalGameWon(4);
    rig.game->currentLevelNumber = 2;
    rig.game->currentRoundIndex = 1;
    eng::GameObject* menu = rig.Load("MainMenu", rig.screens->mainMenuPanel);
    ASSERT_NE(menu, nullptr);
    rig.f.Frames(1);
    auto* panel = menu->GetComponent<kurvo::MainMenuPanelController>();
    EXPECT_EQ(panel->earnedCoinsText->text(), "130");
    EXPECT_EQ(panel->totalGameWonText->text(), "4");
    EXPECT_EQ(panel->levelNumberText->text(), "2");
    EXPECT_EQ(panel->roundNumberText->text(), "Round-2");
    EXPECT_FLOAT_EQ(panel->roundsSlider->value(), 2);

    // The name field takes any UTF-8 up to its limit and stores it when the entry ends.
    rig.Press("MainMenu/Column/NameField");
    // The part expected back is 16 characters long but 20 bytes in UTF-8, as the ë takes two bytes
    // and the car four. The cut must therefore leave whole characters.
    rig.f.input.Type("Zoë the 🚗 driver of Kurvo");
    rig.f.Frames(1);
    rig.f.input.EndTextEdit();
    rig.f.Frames(1);
    EXPECT_EQ(kurvo::DataStorage::RetrieveHumanPlayerName(), "Zoë the 🚗 driver");

    // Emptied so that the first line left is the one logged by the rate button. The later presses
    // may log more, which is why just that line is compared.
    rig.services.lines.clear();
    rig.Press("MainMenu/Column/RateButton");
    rig.Press("MainMenu/Column/SettingsButton");
    EXPECT_TRUE(rig.Shown(rig.screens->settingsDialog));
    // Closed again before the next press, so the dialog cannot take the touch meant for the cars
    // button.
    rig.screens->ActivateSettingsDialog(false);
    rig.Press("MainMenu/Column/CarsButton");
    EXPECT_TRUE(rig.Shown(rig.screens->carsPanel));
    EXPECT_FALSE(menu->activeSelf());
    ASSERT_FALSE(rig.services.lines.empty());
    EXPECT_EQ(rig.services.lines[0], "event RateGame");
}

TEST(ScreenTemplates, PauseDialogByTouch) {
    UiRig rig;
    rig.Load("PauseDialog", rig.screens->pauseDialog);
    // Music is started first so that the last check means something: after it is switched off in
    // the dialog, resuming must not leave it playing.
    rig.sound->EnableGameMusic(true);
    rig.screens->ActivatePauseDialog(true);
    rig.f.Frames(1);
    // Game time stands still while the dialog is open, yet the presses below must still work.
    EXPECT_EQ(rig.f.engine.clock.timeScale, 0);
    rig.Press("PauseDialog/Card/MusicToggle");
    EXPECT_EQ(kurvo::DataStorage::RetrieveEnableMusic(), 0);
    rig.Press("PauseDialog/Card/ResumeButton");
    EXPECT_EQ(rig.f.engine.clock.timeScale, 1);
    EXPECT_FALSE(rig.Shown(rig.screens->pauseDialog));
    EXPECT_FALSE(rig.Music().IsPlaying());
}

TEST(ScreenTemplates, UnlockEffectRemovesItself) {
    UiRig rig;
    std::string error;
    eng::GameObject* poof = eng::Instantiate("@templates/effects/MagicPoof", eng::Vec3(0),
                                             eng::Quat(1, 0, 0, 0), nullptr, &error);
    ASSERT_NE(poof, nullptr) << error;
    // The reference turns false once the object is destroyed, whereas the plain pointer would be
    // left dangling. The effect must still exist after 1.0 second and be gone by 1.3.
    eng::Ref<eng::GameObject> alive = poof;
    rig.RunUntil(rig.f.engine.clock.time + 1.0);
    EXPECT_TRUE(alive);
    rig.RunUntil(rig.f.engine.clock.time + 0.3);
    EXPECT_FALSE(alive);
    EXPECT_TRUE(rig.Events().empty());
}

}  // namespace

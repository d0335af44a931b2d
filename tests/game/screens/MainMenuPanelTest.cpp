/*
 * Checks the main menu from its first showing to the start of a match. The panel reads storage and
 * game state when it is enabled, so the tests write their values first and then call Open. What
 * follows is read from the texts, the game state and two records of the rig: service calls such as
 * events and opened pages in one, sounds in the other. The tests that watch the camera add a
 * CameraRig of their own.
 */
#include "game/screens/MainMenuPanelController.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "KurvoConfig.h"
#include "engine/core/Log.h"
#include "engine/ui/InputField.h"
#include "game/cars/CameraFollow.h"
#include "game/match/GameController.h"
#include "game/screens/GameHUDController.h"
#include "game/screens/GameInstructionPanelController.h"
#include "tests/game/screens/ScreenRig.h"

namespace {

using kurvo::DataStorage;
using kurvo::MainMenuPanelController;

struct MenuRig : test::ScreenRig {
    eng::GameObject& panel;
    MainMenuPanelController& menu;
    eng::ui::InputField& name;
    eng::ui::Text& coins;
    eng::ui::Text& won;
    eng::ui::Text& level;
    eng::ui::Text& round;
    eng::ui::Slider& rounds;

    MenuRig()
        : panel(*screens->mainMenuPanel),
          menu(panel.AddComponent<MainMenuPanelController>()),
          name(Child(panel, "Name").AddComponent<eng::ui::InputField>()),
          coins(AddText(panel, "Coins")),
          won(AddText(panel, "Won")),
          level(AddText(panel, "Level")),
          round(AddText(panel, "Round")),
          rounds(AddSlider(panel, "Rounds", 3)) {
        menu.playerNameText = name;
        menu.earnedCoinsText = coins;
        menu.totalGameWonText = won;
        menu.levelNumberText = level;
        menu.roundNumberText = round;
        menu.roundsSlider = rounds;
        // Marks the field as untouched: if the panel leaves the name alone, this text is still
        // there afterwards.
        name.SetText("typed in the editor");
    }
    // Runs one frame after showing the panel, so that work left for the next frame is done before
    // the test looks.
    void Open() {
        screens->ActivateMainMenuPanel(true);
        f.Frames(1);
    }
};

// The follow camera with its camera node and the two view anchors.
struct CameraRig {
    kurvo::CameraFollow* follow = nullptr;
    eng::GameObject* camera = nullptr;
    explicit CameraRig(test::ScreenRig& rig) {
        eng::GameObject& root = rig.f.scene().CreateObject("CameraRig");
        camera = &rig.Child(root, "Camera");
        eng::GameObject& menuView = rig.Child(root, "MenuView");
        eng::GameObject& playView = rig.Child(root, "PlayView");
        // The camera starts at a place that is neither of the two views, so a camera that has not
        // moved cannot be taken for one that has.
        camera->GetTransform().SetPosition(eng::Vec3(5, 5, 5));
        menuView.GetTransform().SetPosition(eng::Vec3(1, 2, 3));
        playView.GetTransform().SetPosition(eng::Vec3(0, 12, -10));
        // The component is added and wired inside the construction bracket, so its three
        // references are set by the time the construction ends.
        rig.f.scene().BeginConstruction();
        follow = &root.AddComponent<kurvo::CameraFollow>();
        follow->cameraNode = camera;
        follow->startGameCameraPosition = menuView;
        follow->gamePlayCameraPosition = playView;
        rig.f.scene().EndConstruction({&root});
    }
    eng::Vec3 At() const { return camera->GetTransform().position(); }
};

TEST(MainMenu, EnablingPutsTheCameraBackIntoTheMenuViewATenthOfASecondLater) {
    MenuRig rig;
    CameraRig camera(rig);
    rig.screens->ActivateMainMenuPanel(true);
    // The clock is read at the moment of showing and the two checks are relative to it, at 0.08
    // and 0.12 seconds, on either side of the tenth.
    const double shown = rig.f.engine.clock.time;
    rig.RunUntil(shown + 0.08);
    EXPECT_EQ(camera.At(), eng::Vec3(5, 5, 5));
    rig.RunUntil(shown + 0.12);
    EXPECT_EQ(camera.At(), eng::Vec3(1, 2, 3));
}

struct FirstStartCase {
    // Becomes the last part of the test's name, so it has to be unique and made of letters and
    // digits only.
    const char* label;
    // An empty optional writes nothing to storage, which is a different case from storing a
    // default value.
    std::optional<std::string> storedName;
    std::optional<int> sounds, music, vibrate;  // stored settings; nothing stored reads as on
    std::string field;
    bool soundsOn, musicOn, vibrateOn;
};

class MainMenuFirstStart : public testing::TestWithParam<FirstStartCase> {};

// Opens the menu twice and expects a single GameOpened event. Storage is filled before the first
// opening, because the name and the three settings are taken over from it then.
TEST_P(MainMenuFirstStart, SettlesTheRun) {
    const FirstStartCase& c = GetParam();
    MenuRig rig;
    if (c.storedName) DataStorage::StoreHumanPlayerName(*c.storedName);
    if (c.sounds) DataStorage::StoreEnableSounds(*c.sounds);
    if (c.music) DataStorage::StoreEnableMusic(*c.music);
    if (c.vibrate) DataStorage::StoreEnableVibrate(*c.vibrate);
    rig.Open();
    // Shown, hidden and shown again: the settlement runs once.
    rig.screens->ActivateMainMenuPanel(false);
    rig.Open();

    EXPECT_EQ(rig.services.lines, std::vector<std::string>{"event GameOpened"});
    // Of the 16 cars, 0 to 2 are unlocked from the start and the rest are locked.
    for (int car = 0; car < 16; ++car)
        EXPECT_EQ(DataStorage::RetrieveCarLockStatus(car), car < 3 ? 1 : 0) << car;
    // A stored name goes into the field unless it is exactly "Player". The comparison minds the
    // case, so "player" is put in, while "Player" leaves the field as it was.
    EXPECT_EQ(rig.name.text(), c.field);
    EXPECT_EQ(rig.game->isEnableSounds, c.soundsOn);
    EXPECT_EQ(rig.game->isEnableMusic, c.musicOn);
    EXPECT_EQ(rig.game->isEnableVibrate, c.vibrateOn);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, MainMenuFirstStart,
    testing::Values(FirstStartCase{"Fresh", {}, {}, {}, {}, "typed in the editor", true, true, true},
                    FirstStartCase{"DefaultNameLeftOut", "Player", 1, 1, 1, "typed in the editor", true, true,
                                   true},
                    FirstStartCase{"OtherCasePutIn", "player", 0, 1, 0, "player", false, true, false},
                    FirstStartCase{"AnyUtf8PutIn", "Zoë 🚗", 1, 0, 1, "Zoë 🚗", true, false, true},
                    // Only exactly 1 is on.
                    FirstStartCase{"StoredTwoIsOff", "Mika", 2, -1, 1, "Mika", false, false, true}),
    [](const testing::TestParamInfo<FirstStartCase>& info) { return std::string(info.param.label); });

// The round is stored from 0 but shown from 1, in the text and on the slider alike: index 2 reads
// "Round-3". The last step goes back to index 0 on level 2 and must read "Round-1" again.
TEST(MainMenu, ShowsTheStatisticsOnEveryEnabling) {
    MenuRig rig;
    struct Step {
        int coins, won, level, roundIndex;
        const char* roundText;
    } steps[] = {{50, 0, 1, 0, "Round-1"},
                 {130, 1, 1, 1, "Round-2"},
                 {210, 2, 1, 2, "Round-3"},
                 {290, 3, 2, 0, "Round-1"}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.roundText);
        // Coins and wins are read from storage, while level and round come from the game state, so
        // each pair is set in its own place.
        DataStorage::StoreEarnedCoins(s.coins);
        DataStorage::StoreTotalGameWon(s.won);
        rig.game->currentLevelNumber = s.level;
        rig.game->currentRoundIndex = s.roundIndex;
        rig.Open();
        EXPECT_EQ(rig.coins.text(), std::to_string(s.coins));
        EXPECT_EQ(rig.won.text(), std::to_string(s.won));
        EXPECT_EQ(rig.level.text(), std::to_string(s.level));
        EXPECT_EQ(rig.round.text(), s.roundText);
        EXPECT_FLOAT_EQ(rig.rounds.value(), static_cast<float>(s.roundIndex + 1));
        // While the panel stays shown the statistics do not follow.
        DataStorage::StoreEarnedCoins(s.coins + 1);
        rig.f.Frames(2);
        // Storage now holds 51 in the first step, and the text must still say 50 until the panel
        // is enabled again.
        EXPECT_EQ(rig.coins.text(), std::to_string(s.coins));
        rig.screens->ActivateMainMenuPanel(false);
    }
}

TEST(MainMenu, TheNameEnteredIsStoredAsItStands) {
    MenuRig rig;
    rig.Open();
    // The empty name comes last, so it has to overwrite the name stored before it and is not
    // skipped as missing input.
    for (const char* typed : {"Kurvo Kid", "Zoë_🚗", ""}) {
        rig.name.SetText(typed);
        rig.menu.OnPlayerNameEntered();
        EXPECT_EQ(DataStorage::RetrieveHumanPlayerName(), typed);
    }
}

TEST(MainMenu, RateLogsItsEventBeforeTheStorePageOpens) {
    MenuRig rig;
    rig.Open();
    // Drops the GameOpened line that opening the menu has logged, so the expected list holds only
    // what the button causes, in order.
    rig.services.lines.clear();
    rig.Mark();
    rig.menu.OnRateGameButtonClick();
    EXPECT_EQ(rig.services.lines,
              (std::vector<std::string>{
                  "event RateGame", std::string("open market://details?id=") + kurvo::config::PACKAGE_ID}));
    EXPECT_EQ(rig.Events(), std::vector<std::string>{"play Click"});
}

// Settings comes first because its dialog opens over the menu and leaves it shown. The cars button
// then hides the menu and brings up the black flash, the cars panel and the garage together.
TEST(MainMenu, CarsAndSettingsButtons) {
    MenuRig rig;
    rig.Open();
    rig.Mark();
    rig.menu.OnSettingsButtonClick();
    EXPECT_TRUE(rig.Shown(rig.screens->settingsDialog));
    EXPECT_TRUE(rig.Shown(rig.screens->mainMenuPanel));
    rig.menu.OnCarsButtonClick();
    EXPECT_TRUE(rig.Shown(rig.screens->blackFlashPanel));
    EXPECT_FALSE(rig.Shown(rig.screens->mainMenuPanel));
    EXPECT_TRUE(rig.Shown(rig.screens->carsPanel));
    EXPECT_TRUE(rig.Shown(rig.screens->carsGarrageObj));
    EXPECT_EQ(rig.Events(), (std::vector<std::string>{"play Click", "play Click"}));
}

// Play: the click, the music, the camera's fly-in, then the menu gives way to the lobby, and the
// match starts with the lobby already shown; at the end of the lobby the HUD shows Kill:0.
TEST(MainMenu, PlayStartsTheMatchBehindTheLobby) {
    MenuRig rig;
    auto& lobby = rig.screens->gameInstructionPanel->AddComponent<kurvo::GameInstructionPanelController>();
    auto& hud = rig.screens->gameHUDPanel->AddComponent<kurvo::GameHUDController>();
    hud.playerKilledText = rig.AddText(*rig.screens->gameHUDPanel, "Kills");
    auto& match = rig.f.scene().CreateObject("GamePlay").AddComponent<kurvo::GameController>();
    CameraRig camera(rig);
    // A count left over from an earlier match, which has to be 0 again by the time the HUD
    // appears.
    rig.game->playerKilledCounter = 5;
    rig.Open();
    rig.Mark();
    // Taken after the menu has opened, so that any routine above this number was started by the
    // play button.
    const size_t routines = rig.f.scene().RoutineCount();

    std::vector<std::string> steps;
    // The sink runs at the very moment a screen is switched and notes what is already going on.
    // After the click has returned everything has been started, and the order could no longer be
    // told.
    const int sink = eng::Trace::AddSink([&](const nlohmann::json& e) {
        if (e.value("kind", "") != "screen") return;
        std::string step = e.value("op", "") + (e.value("flag", false) ? " on" : " off");
        // What had happened when the screens switched.
        step += rig.Events().empty() ? " silent" : " after " + rig.Events().front();
        step += rig.Music().IsPlaying() ? " with music" : "";
        step += rig.f.scene().RoutineCount() > routines ? " camera flying" : "";
        // Neither expected step carries this mark, yet the call is pending right after the click.
        // So the match starts only after the lobby has been shown.
        step += match.IsInvoking("HideGameInstructionPanel") ? " match started" : "";
        steps.push_back(step);
    });
    rig.menu.OnPlayButtonClick();
    // Removed at once, because it holds references to locals of this test and the later screen
    // switches are not to be recorded.
    eng::Trace::RemoveSink(sink);

    EXPECT_EQ(steps, (std::vector<std::string>{
                         "ActivateMainMenuPanel off after play Click with music camera flying",
                         "ActivateGameInstructionPanel on after play Click with music camera flying"}));
    EXPECT_EQ(rig.Events(), (std::vector<std::string>{"play Click", "play Music"}));
    EXPECT_TRUE(match.IsInvoking("HideGameInstructionPanel"));
    EXPECT_TRUE(lobby.enabled() && rig.Shown(rig.screens->gameInstructionPanel));

    // The lobby of round index 0 is over by now: the camera has reached the play view and the HUD
    // has taken the lobby's place.
    rig.RunUntil(3.35);
    EXPECT_EQ(camera.At(), eng::Vec3(0, 12, -10));
    EXPECT_FALSE(rig.Shown(rig.screens->gameInstructionPanel));
    EXPECT_TRUE(rig.Shown(rig.screens->gameHUDPanel));
    EXPECT_EQ(hud.playerKilledText->text(), "Kill:0");
    EXPECT_EQ(rig.game->playerKilledCounter, 0);
    EXPECT_TRUE(kurvo::GameController::gameStarted);
    // The flag is static, so it has to be cleared here or the next test would begin with a match
    // marked as running.
    kurvo::GameController::gameStarted = false;
}

}  // namespace

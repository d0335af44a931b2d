/*
 * Checks the lobby panel and the match HUD on their own, without a running match. Each rig adds
 * the real controller to a panel that the screen rig already has, creates the children it needs
 * and wires them. The tests then show or hide the panel through the screen controller, because
 * enabling it starts the ready-go routine or brings up the hand hints. Times are seconds on the
 * rig's clock, and sounds are read from its list of events.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "game/screens/GameHUDController.h"
#include "game/screens/GameInstructionPanelController.h"
#include "tests/game/screens/ScreenRig.h"

namespace {

using kurvo::GameHUDController;
using kurvo::GameInstructionPanelController;

struct LobbyRig : test::ScreenRig {
    // Members are initialised in the order of their declaration. The panel has to stay first,
    // since the controller and the children are all created on it.
    eng::GameObject& panel;
    GameInstructionPanelController& lobby;
    eng::GameObject& ready;
    eng::GameObject& go;
    eng::ui::Text& joined;

    explicit LobbyRig(bool sounds = true)
        : ScreenRig(sounds),
          panel(*screens->gameInstructionPanel),
          lobby(panel.AddComponent<GameInstructionPanelController>()),
          ready(Child(panel, "Ready")),
          go(Child(panel, "Go")),
          joined(AddText(panel, "Joined")) {
        lobby.readyMessageObj = ready;
        lobby.goMessageObj = go;
        lobby.playersJoinedText = joined;
    }
    // True once the go sound has been played; with sounds off it stays false for the whole run.
    bool GoHeard() const {
        auto events = Events();
        return std::find(events.begin(), events.end(), "play Go") != events.end();
    }
};

struct ReadyGoCase {
    int roundIndex;
    bool sounds;
    // Both times are points on the rig's clock and not waits that follow each other: the sound at
    // 3.0 comes 0.6 seconds after the message at 2.4.
    double goMessageAt;
    double goSoundAt;
};

class LobbyReadyGo : public testing::TestWithParam<ReadyGoCase> {};

TEST_P(LobbyReadyGo, ShowsReadyThenGoThenPlaysTheGoSound) {
    const ReadyGoCase& c = GetParam();
    LobbyRig rig(c.sounds);
    rig.game->currentRoundIndex = c.roundIndex;
    rig.screens->ActivateGameInstructionPanel(true);
    EXPECT_TRUE(rig.ready.activeSelf());
    EXPECT_FALSE(rig.go.activeSelf());

    // Each moment is checked from both sides, 0.02 seconds before and after, which is a little
    // more than one frame at sixty a second.
    rig.RunUntil(c.goMessageAt - 0.02);
    EXPECT_TRUE(rig.ready.activeSelf());
    EXPECT_FALSE(rig.go.activeSelf());
    rig.RunUntil(c.goMessageAt + 0.02);
    EXPECT_FALSE(rig.ready.activeSelf());
    EXPECT_TRUE(rig.go.activeSelf());

    rig.RunUntil(c.goSoundAt - 0.02);
    EXPECT_FALSE(rig.GoHeard());
    rig.RunUntil(c.goSoundAt + 0.02);
    EXPECT_EQ(rig.GoHeard(), c.sounds);
    // The go message stays until the panel is hidden.
    rig.RunUntil(c.goSoundAt + 1);
    EXPECT_TRUE(rig.go.activeSelf());
}

// Round index 2 keeps the ready message 1.2 seconds longer than round index 0, while the gap of
// 0.6 seconds to the sound stays the same. The third case shows that muting changes no timing.
INSTANTIATE_TEST_SUITE_P(Screens, LobbyReadyGo,
                         testing::Values(ReadyGoCase{0, true, 2.4, 3.0}, ReadyGoCase{2, true, 3.6, 4.2},
                                         ReadyGoCase{0, false, 2.4, 3.0}));

// The panel is hidden at 2.0, before the go message, and a routine left running would have played
// its sound at 3.0. Shown again at 4.0, it needs the full 3 seconds once more, so the sound is due
// at 7.0.
TEST(LobbyPanel, HidingStopsTheRoutineAndShowingStartsItOver) {
    LobbyRig rig;
    rig.screens->ActivateGameInstructionPanel(true);
    rig.RunUntil(2.0);
    rig.screens->ActivateGameInstructionPanel(false);
    rig.RunUntil(4.0);
    EXPECT_FALSE(rig.GoHeard());
    rig.screens->ActivateGameInstructionPanel(true);
    EXPECT_TRUE(rig.ready.activeSelf());
    EXPECT_FALSE(rig.go.activeSelf());
    rig.RunUntil(4.0 + 3.02);
    EXPECT_TRUE(rig.GoHeard());
}

TEST(LobbyPanel, JoinedLinesInWhiteAndLobbyFullInRed) {
    LobbyRig rig;
    rig.screens->ActivateGameInstructionPanel(true);
    ASSERT_EQ(GameInstructionPanelController::Instance(), &rig.lobby);
    // The arguments are the number of cars joined so far, the size of the lobby and the name.
    rig.lobby.DisplayGameJoinedPlayers(2, 10, "Mika");
    EXPECT_EQ(rig.joined.text(), "2/10 Mika joined!");
    EXPECT_EQ(rig.joined.color, eng::Color(1, 1, 1, 1));
    rig.lobby.DisplayLobbyFullMessage();
    EXPECT_EQ(rig.joined.text(), "Lobby Full!");
    EXPECT_EQ(rig.joined.color, eng::Color(1, 0, 0, 1));
    // A later join turns the line white again; a name is shown as it stands.
    rig.lobby.DisplayGameJoinedPlayers(14, 14, "Zoë_<b>");
    EXPECT_EQ(rig.joined.text(), "14/14 Zoë_<b> joined!");
    EXPECT_EQ(rig.joined.color, eng::Color(1, 1, 1, 1));
}

struct HudRig : test::ScreenRig {
    GameHUDController& hud;
    eng::ui::Text& kills;
    eng::GameObject& left;
    eng::GameObject& right;

    explicit HudRig(bool sounds = true)
        : ScreenRig(sounds),
          hud(screens->gameHUDPanel->AddComponent<GameHUDController>()),
          kills(AddText(*screens->gameHUDPanel, "Kills")),
          left(Child(*screens->gameHUDPanel, "LeftHand")),
          right(Child(*screens->gameHUDPanel, "RightHand")) {
        hud.playerKilledText = kills;
        hud.leftHandInstructionObj = left;
        hud.rightHandInstructionObj = right;
        // The hints start switched off, so that it must be the enabling of the panel that shows
        // them.
        left.SetActive(false);
        right.SetActive(false);
    }
};

// Starts from 7 so that the reset can be seen. The controller changes the count in the game state
// and the text together, and the text has no space after the colon, unlike that of the game-over
// panel.
TEST(MatchHud, KillCounterResetsAndCounts) {
    HudRig rig;
    rig.game->playerKilledCounter = 7;
    rig.screens->ActivateGameHUDPanel(true);
    ASSERT_EQ(GameHUDController::Instance(), &rig.hud);
    rig.hud.ResetPlayerKilled();
    EXPECT_EQ(rig.kills.text(), "Kill:0");
    EXPECT_EQ(rig.game->playerKilledCounter, 0);
    for (int i = 0; i < 3; ++i) rig.hud.UpdatePlayerKilled();
    EXPECT_EQ(rig.kills.text(), "Kill:3");
    EXPECT_EQ(rig.game->playerKilledCounter, 3);
}

TEST(MatchHud, HandHintsShowOnEveryEnablingUntilTheirAnimationEnds) {
    HudRig rig;
    // The second pass shows that hints once dismissed come back the next time. The end of the
    // animation is reported by a direct call, as no animation runs here.
    for (int round = 0; round < 2; ++round) {
        rig.screens->ActivateGameHUDPanel(true);
        EXPECT_TRUE(rig.left.activeSelf());
        EXPECT_TRUE(rig.right.activeSelf());
        rig.hud.OnHandAnimationComplete();
        EXPECT_FALSE(rig.left.activeSelf());
        EXPECT_FALSE(rig.right.activeSelf());
        rig.screens->ActivateGameHUDPanel(false);
    }
}

TEST(MatchHud, PauseButtonOpensThePauseDialogWithSoundsOnAndOff) {
    // The dialog has to open in both passes; only the click sound depends on the setting.
    for (bool sounds : {true, false}) {
        SCOPED_TRACE(sounds ? "sounds on" : "sounds off");
        HudRig rig(sounds);
        rig.screens->ActivateGameHUDPanel(true);
        rig.hud.OnPauseButtonClick();
        EXPECT_TRUE(rig.Shown(rig.screens->pauseDialog));
        EXPECT_EQ(rig.Events(), sounds ? std::vector<std::string>{"play Click"} : std::vector<std::string>{});
    }
}

}  // namespace

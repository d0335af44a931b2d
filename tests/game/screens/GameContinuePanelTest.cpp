/*
 * Plays the offer to continue after a knock-out in the loaded "Game" scene: its countdown, the
 * rewarded video and what both do to the match. The Viewer passed to the rig decides how the
 * simulated video ends: watched, closed early or never reported closed. The tests tap the button,
 * step frames and follow the video by the clock, whose timeScale is 0 while it is open and 1 once
 * it is over. They then check the panel, the match and the player's car.
 */
#include "game/screens/GameContinuePanelController.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/assets/AssetLibrary.h"
#include "engine/assets/Template.h"
#include "engine/core/Scene.h"
#include "engine/ui/Image.h"
#include "game/ads/AdMobAdsController.h"
#include "game/cars/AICarMovement.h"
#include "game/cars/PlayerCarController.h"
#include "game/cars/PlayerCarMovement.h"
#include "game/match/GameController.h"
#include "game/screens/ScreenController.h"
#include "game/state/GameManager.h"
#include "tests/support/GameFixture.h"

namespace {

using Viewer = eng::AdsSimulator::Viewer;

// Changes just the viewer in the fixture's usual settings. The result goes to the base class
// constructor, so it has to come from a free function and not from a member of the rig.
eng::AdsSimulator::Settings Viewing(Viewer viewer) {
    auto s = test::GameFixture::AdsSettings();
    s.viewer = viewer;
    return s;
}

// The scene "Game" with a match under way, and the continue offer switched on as a knock-out
// would.
struct ContinueRig : test::GameFixture {
    eng::AssetLibrary library;
    kurvo::ScreenController* screens = nullptr;
    kurvo::GameContinuePanelController* panel = nullptr;
    eng::GameObject* hud = nullptr;
    eng::GameObject* over = nullptr;

    explicit ContinueRig(Viewer viewer) : test::GameFixture(Viewing(viewer)) {
        // Stored ahead of LoadScene, so anything in the scene that reads it while starting up
        // already finds 0.
        kurvo::DataStorage::StoreGameFirstRunStatus(0);
        eng::InstallSceneLoader(engine);
        engine.LoadScene("Game");
        Frames(150);
        // The scene brings the controller and its panels, so these pointers can't be fetched
        // before the load and hold just as long as that scene does.
        screens = kurvo::ScreenController::Instance();
        panel = screens->gameContinuePanel->GetComponent<kurvo::GameContinuePanelController>();
        hud = screens->gameHUDPanel.Get();
        over = screens->gameOverPanel.Get();
        screens->ActivateGameHUDPanel(true);
        screens->ActivateGameContinuePanel(true);
    }
    bool Shown() const { return panel->Object().activeSelf(); }
    float Fill() const { return panel->fillCircleImage->fillAmount(); }
    template <class F>
    bool FramesUntil(F condition, int limit = 1200) {
        // The condition is tested before each frame, so one that already holds costs no frames,
        // and it is evaluated once more for the result, so it must have no side effects. The
        // default limit of 1200 is 20 seconds at 60 frames a second.
        for (int i = 0; i < limit && !condition(); ++i) Frames(1);
        return condition();
    }
};

TEST(GameContinuePanel, WithoutInputTheCountdownRunsOutIntoTheGameOverPanel) {
    ContinueRig rig(Viewer::Watch);
    ASSERT_NE(rig.panel, nullptr);
    ASSERT_TRUE(rig.Shown());
    rig.Frames(150);
    // Half the circle after 150 frames means 300 for the whole countdown, or 5 seconds. The checks
    // below close in on that end: still shown at 298, gone at 302.
    EXPECT_NEAR(rig.Fill(), 0.5f, 0.02f);
    rig.Frames(148);
    EXPECT_TRUE(rig.Shown());
    rig.Frames(4);
    EXPECT_FALSE(rig.Shown());
    EXPECT_FALSE(rig.hud->activeSelf());
    EXPECT_TRUE(rig.over->activeSelf());
}

TEST(GameContinuePanel, AWatchedVideoPutsTheHumanBackOnceAndAClosedOneOnlyPausesTheCountdown) {
    struct Case {
        const char* name;
        Viewer viewer;
        bool respawned;
    } cases[] = {{"watched", Viewer::Watch, true}, {"closed early", Viewer::CloseEarly, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContinueRig rig(c.viewer);
        auto* match = kurvo::GameController::Instance();
        ASSERT_NE(match, nullptr);
        ASSERT_TRUE(kurvo::AdMobAdsController::Instance()->IsAdmobRewardedVideoLoaded());
        const auto carBefore = match->playerCarObject;
        // Lets the countdown move first, so that an offer which was reset rather than paused would
        // show a different value later.
        rig.Frames(30);
        rig.panel->OnGameContinueButtonClick();
        ASSERT_TRUE(rig.FramesUntil([&] { return rig.engine.clock.timeScale == 0; }));
        const float leftWhenOpened = rig.panel->elapsedWaitTime;
        ASSERT_TRUE(rig.FramesUntil([&] { return rig.engine.clock.timeScale == 1; }));
        const auto continues =
            std::count_if(rig.events.begin(), rig.events.end(),
                          [](const eng::AnalyticsEvent& e) { return e.name == "GameContinue"; });
        EXPECT_EQ(continues, c.respawned ? 1 : 0);
        EXPECT_EQ(rig.Shown(), !c.respawned);
        EXPECT_EQ(match->UsedGameContinueOption(), c.respawned);
        // A respawn gives the match a new car object, so a changed reference is the sign that the
        // human came back.
        EXPECT_EQ(match->playerCarObject != carBefore, c.respawned);
        if (!c.respawned) {
            // Despite its name, elapsedWaitTime counts down and holds the seconds left. The
            // tolerance of 0.05 is three frames.
            EXPECT_NEAR(rig.panel->elapsedWaitTime, leftWhenOpened, 0.05f);
            EXPECT_FALSE(rig.over->activeSelf());
        }
    }
}

// A video that never reports its close: when the controller gives up on it, the video goes as if
// closed early, no match runs on behind it, and the offer stands where it stood when it opened.
TEST(GameContinuePanel, AVideoThatNeverClosesIsDismissedAndTheOfferGoesOnWhereItStood) {
    ContinueRig rig(Viewer::Lost);
    auto* match = kurvo::GameController::Instance();
    ASSERT_NE(match, nullptr);
    const auto carBefore = match->playerCarObject;
    rig.Frames(60);
    rig.panel->OnGameContinueButtonClick();
    ASSERT_TRUE(rig.FramesUntil([&] { return rig.engine.clock.timeScale == 0; }));
    const float leftWhenOpened = rig.panel->elapsedWaitTime;
    const double gameTimeWhenOpened = rig.engine.clock.time;
    // The timeout in seconds becomes frames, plus 60 more, so the loop ends about a second after
    // the controller has given up.
    const int giveUp = static_cast<int>(kurvo::AdMobAdsController::VIDEO_CLOSE_TIMEOUT * 60) + 60;
    int framesBehindAVideo = 0;
    for (int i = 0; i < giveUp; ++i) {
        rig.Frames(1);
        // Frames are stepped singly because a single one with the video up and the clock running
        // is already a failure, and a check at the end would miss it.
        if (rig.ads.CurrentOverlay().showing && rig.engine.clock.timeScale != 0) ++framesBehindAVideo;
    }
    EXPECT_FALSE(rig.ads.CurrentOverlay().showing) << "the video is still on the screen";
    EXPECT_EQ(framesBehindAVideo, 0) << "the game ran on behind the shown video";
    EXPECT_EQ(rig.engine.clock.timeScale, 1);
    // Accepts 0 to 2 seconds of game time. Had the clock run behind the video, the whole timeout
    // would have been added.
    EXPECT_NEAR(rig.engine.clock.time - gameTimeWhenOpened, 1.0, 1.0) << "about the last second only";
    EXPECT_TRUE(rig.Shown());
    EXPECT_FALSE(rig.over->activeSelf());
    EXPECT_EQ(match->playerCarObject, carBefore) << "no reward: nobody comes back";
    EXPECT_FALSE(match->UsedGameContinueOption());
    EXPECT_NEAR(rig.panel->elapsedWaitTime, leftWhenOpened - 1.0f, 1.0f);
    // The countdown then runs out as it would have.
    ASSERT_TRUE(rig.FramesUntil([&] { return !rig.Shown(); }, 6 * 60));
    EXPECT_TRUE(rig.over->activeSelf());
}

TEST(GameContinuePanel, WhenTheLastRivalGoesDuringTheVideoTheCarThatComesBackWins) {
    // Nothing else would end the match: no rival is left to die and ask for the winner.
    ContinueRig rig(Viewer::Watch);
    auto* match = kurvo::GameController::Instance();
    ASSERT_NE(match, nullptr);
    match->StartGame();
    rig.Frames(90);  // a few rivals have joined
    kurvo::PlayerCarMovement* fallen = match->playerCarObject.Get();
    ASSERT_NE(fallen, nullptr);
    // The raw pointer dangles once the car is destroyed, while this reference then tests false,
    // which is what the check near the end uses.
    eng::Ref<eng::GameObject> fallenCar = fallen->Object();
    fallen->PlayerDied();
    rig.scene().Destroy(fallen->Object());
    // The frame lets the destruction take effect before the rivals are gathered.
    rig.Frames(1);
    std::vector<kurvo::AICarMovement*> rivals;
    for (eng::GameObject* root : rig.scene().Roots())
        root->GetComponentsInChildren<kurvo::AICarMovement>(rivals);
    ASSERT_GE(rivals.size(), 2u);
    rig.panel->OnGameContinueButtonClick();
    // The rivals die straight after the tap, before another frame runs, so the reward comes when
    // none of them is left. With the human dead too, there must be no winner yet.
    for (kurvo::AICarMovement* rival : rivals) rival->EnemyDied();
    EXPECT_FALSE(kurvo::GameManager::Instance()->IsPlayerWin());
    ASSERT_TRUE(rig.FramesUntil([&] { return match->UsedGameContinueOption(); }));
    rig.Frames(2);
    // Fetched again because the match now refers to the car that came back.
    kurvo::PlayerCarMovement* back = match->playerCarObject.Get();
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(fallenCar);
    EXPECT_FALSE(back->isDead);
    EXPECT_TRUE(kurvo::GameManager::Instance()->IsPlayerWin());
    EXPECT_TRUE(kurvo::PlayerCarController::isHumanPlayerWinner);
    EXPECT_TRUE(rig.screens->gameVictoryPanel->activeSelf());
}

}  // namespace

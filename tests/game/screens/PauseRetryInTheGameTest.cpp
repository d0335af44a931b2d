// The pause dialog's Retry and Main Menu in the scene Game, by touch: both leave the match with
// the same clean-up; Retry goes straight into a new lobby of the same round.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/AssetLibrary.h"
#include "engine/assets/Template.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/WidgetPress.h"
#include "game/cars/CameraFollow.h"
#include "game/cars/PlayerCarController.h"
#include "game/data/DataCollection.h"
#include "game/data/DataStorage.h"
#include "game/data/GameConstants.h"
#include "game/match/GameController.h"
#include "game/presentation/SoundManager.h"
#include "game/screens/PauseDialogController.h"
#include "tests/support/GameFixture.h"

namespace {

using kurvo::DataStorage;
using kurvo::GameController;

struct MatchRig {
    eng::AudioSystem audio{eng::AudioBackend::Null};
    test::GameFixture f;
    eng::ui::UiSystem ui;
    eng::AssetLibrary library;
    std::vector<nlohmann::json> screens;  // the panel switcher's calls, in order
    std::vector<nlohmann::json> matchEvents;
    int sink = 0;

    explicit MatchRig(int roundIndex) {
        f.engine.AddSystem(audio);
        f.engine.AddSystem(ui);
        DataStorage::StoreGameFirstRunStatus(0);
        DataStorage::StoreCurrentRoundIndex(roundIndex);
        sink = eng::Trace::AddSink([this](const nlohmann::json& e) {
            if (e.value("kind", "") == "screen") screens.push_back(e);
            if (e.value("kind", "") == "match") matchEvents.push_back(e);
        });
        eng::InstallSceneLoader(f.engine);
        f.engine.LoadScene("Game");
        f.Frames(40);
    }
    ~MatchRig() {
        eng::Trace::RemoveSink(sink);
        f.engine.RemoveSystem(ui);
        f.engine.RemoveSystem(audio);
    }
    void Press(const std::string& path) {
        eng::ui::PressResult r = eng::ui::PressWidget(f.engine, f.input, path);
        ASSERT_TRUE(r.reached) << path << ": " << r.message << " (taken by " << r.takenBy << ")";
    }
    bool Active(const std::string& path) {
        eng::GameObject* o = f.scene().Find(path);
        return o && o->activeInHierarchy();
    }
    void RunSeconds(double seconds) {
        const double until = f.engine.clock.time + seconds;
        for (int i = 0; i < 100000 && f.engine.clock.time < until; ++i) f.Frames(1);
    }
    // Play, and the lobby filled: the HUD with its pause button is up.
    void PlayUntilTheHud() {
        Press("Canvas/MainMenu/Column/PlayButton");
        for (int i = 0; i < 2000 && !Active("Canvas/HUD"); ++i) f.Frames(1);
        ASSERT_TRUE(Active("Canvas/HUD"));
    }
    // Every car in the scene, wherever it hangs.
    std::vector<eng::GameObject*> Cars() {
        std::vector<eng::GameObject*> cars = f.scene().FindObjectsWithTag(kurvo::GameConstants::TAG_PLAYER);
        for (eng::GameObject* rival : f.scene().FindObjectsWithTag(kurvo::GameConstants::TAG_ENEMY))
            cars.push_back(rival);
        return cars;
    }
    size_t ScreenCalls(const std::string& op, bool flag, size_t from) const {
        size_t n = 0;
        for (size_t i = from; i < screens.size(); ++i)
            if (screens[i].value("op", "") == op && screens[i].value("flag", !flag) == flag) ++n;
        return n;
    }
};

TEST(PauseRetryInTheGame, RetryStartsANewLobbyOfTheSameRoundWithOnlyItsOwnCars) {
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        MatchRig rig(round);
        rig.PlayUntilTheHud();
        const int players = kurvo::DataCollection::ROUNDS_PER_CARS[static_cast<size_t>(round)];
        eng::Ref<GameController> oldMatch = GameController::Instance();
        ASSERT_EQ(static_cast<int>(rig.Cars().size()), players);
        // The hole shakes the camera for seconds; that must not outlive the match either.
        oldMatch->MakeHoleInTrack();
        rig.f.Frames(5);

        DataStorage::StoreEarnedCoins(130);
        rig.Press("Canvas/HUD/PauseButton");
        rig.f.Frames(3);
        ASSERT_TRUE(rig.Active("Canvas/PauseDialog"));
        const size_t mark = rig.screens.size();
        const size_t eventsMark = rig.matchEvents.size();
        rig.Press("Canvas/PauseDialog/Card/RetryButton");
        const double retried = rig.f.engine.clock.time;
        EXPECT_EQ(rig.f.engine.clock.timeScale, 1.0f);

        // The old gameplay goes at the end of the frame, its successor starts a frame later.
        constexpr double REBUILD_TIME = 2 * kurvo::PauseDialogController::REBUILD_DELAY;
        const double lobby = players * 0.3 + 0.3;
        rig.RunSeconds(0.5);
        EXPECT_FALSE(oldMatch);
        GameController* match = GameController::Instance();
        ASSERT_NE(match, nullptr);
        EXPECT_FALSE(rig.Active("Canvas/PauseDialog"));
        EXPECT_TRUE(rig.Active("Canvas/Lobby"));
        EXPECT_TRUE(kurvo::SoundManager::Instance()->gameMusicAS->IsPlaying());
        // Checked as the lobby gives way to the match, before any car has moved.
        for (int i = 0; i < 1000 && !rig.Active("Canvas/HUD"); ++i) rig.f.Frames(1);
        EXPECT_TRUE(rig.Active("Canvas/HUD"));
        EXPECT_TRUE(GameController::gameStarted);
        EXPECT_NEAR(rig.f.engine.clock.time - retried, REBUILD_TIME + lobby, 0.1);

        // Never through the main menu; one new gameplay object, one new lobby.
        EXPECT_EQ(rig.ScreenCalls("ActivateMainMenuPanel", true, mark), 0u);
        EXPECT_EQ(rig.ScreenCalls("ActivateGamePlay", true, mark), 1u);
        EXPECT_EQ(rig.ScreenCalls("ActivateGameInstructionPanel", true, mark), 1u);
        // Exactly the new lobby's cars, all in the new match, the human's among them once.
        const std::vector<eng::GameObject*> cars = rig.Cars();
        EXPECT_EQ(static_cast<int>(cars.size()), players);
        int humans = 0;
        for (eng::GameObject* car : cars) {
            humans += car->CompareTag(kurvo::GameConstants::TAG_PLAYER) ? 1 : 0;
            EXPECT_TRUE(car->GetTransform().IsChildOf(match->GetTransform())) << car->Name();
        }
        EXPECT_EQ(humans, 1);
        // The match list holds nothing of the old match (a car that died in the lobby has left it).
        for (const eng::Ref<eng::GameObject>& listed : match->gamePlayCarList)
            EXPECT_TRUE(listed && listed->GetTransform().IsChildOf(match->GetTransform()));
        int spawns = 0;
        for (size_t i = eventsMark; i < rig.matchEvents.size(); ++i) {
            const std::string event = rig.matchEvents[i].value("event", "");
            spawns += event == "spawn" ? 1 : 0;
            // The old match's shields and hole were pending; none of them come now.
            EXPECT_NE(event, "hole");
            EXPECT_NE(event, "shield");
        }
        EXPECT_EQ(spawns, players);
        // The abandoned match stored nothing.
        EXPECT_EQ(DataStorage::RetrieveEarnedCoins(), 130);
        EXPECT_EQ(DataStorage::RetrieveCurrentRoundIndex(), round);
        // The camera follows the new car and nothing of the old match moves it.
        kurvo::CameraFollow* camera = kurvo::CameraFollow::Instance();
        ASSERT_NE(camera, nullptr);
        EXPECT_EQ(camera->playerCar.Get(), &kurvo::PlayerCarController::Instance()->Object());
        EXPECT_EQ(eng::Tweens(rig.f.engine).ActiveCount(), 0u);
        EXPECT_EQ(rig.f.scene().OrphanedWorkCount(), 0u);
    }
}

// Main Menu leaves the same way: after the hole's shake was cut short, the menu shows the menu
// view, not the play view the shake would go back to.
TEST(PauseRetryInTheGame, MainMenuAfterTheHoleShowsTheMenuView) {
    MatchRig rig(0);
    rig.PlayUntilTheHud();
    GameController::Instance()->MakeHoleInTrack();
    rig.f.Frames(5);
    rig.Press("Canvas/HUD/PauseButton");
    rig.f.Frames(3);
    rig.Press("Canvas/PauseDialog/Card/MainMenuButton");
    rig.RunSeconds(7);
    ASSERT_TRUE(rig.Active("Canvas/MainMenu"));
    kurvo::CameraFollow* camera = kurvo::CameraFollow::Instance();
    ASSERT_TRUE(camera && camera->cameraNode && camera->startGameCameraPosition);
    const eng::Vec3 at = camera->cameraNode->GetTransform().position();
    const eng::Vec3 menu = camera->startGameCameraPosition->GetTransform().position();
    EXPECT_LT(eng::Distance(at, menu), 0.01f);
    EXPECT_EQ(eng::Tweens(rig.f.engine).ActiveCount(), 0u);
}

}  // namespace

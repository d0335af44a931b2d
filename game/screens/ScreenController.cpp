/*
 * Turns the match's go, human-out and human-won events into panel changes, and makes and removes
 * the round's objects. Panels are existing objects that are only switched on or off. Gameplay and
 * scenery are instead copied from a template chosen by the current round index and destroyed
 * through their own controllers' instances, so the round index must be set before either is
 * activated.
 */
#include "game/screens/ScreenController.h"

#include "engine/assets/Template.h"
#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/core/Scene.h"
#include "game/match/GameController.h"
#include "game/match/MatchEvents.h"
#include "game/screens/EnvironmentController.h"
#include "game/screens/GameHUDController.h"
#include "game/state/GameManager.h"

namespace kurvo {

void ScreenController::OnCreate() {
    instance = this;
    MatchEvents& match = MatchEvents::Get();
    goSubscription = MatchEvents::Listen(match.go, *this, &ScreenController::OnGo);
    humanOutSubscription = MatchEvents::Listen(match.humanOut, *this, &ScreenController::OnHumanOut);
    humanWonSubscription = MatchEvents::Listen(match.humanWon, *this, &ScreenController::OnHumanWon);
}

void ScreenController::OnDestroy() {
    MatchEvents& match = MatchEvents::Get();
    match.go.Unsubscribe(goSubscription);
    match.humanOut.Unsubscribe(humanOutSubscription);
    match.humanWon.Unsubscribe(humanWonSubscription);
}

void ScreenController::OnGo() {
    ActivateGameInstructionPanel(false);
    ActivateGameHUDPanel(true);
    // The match's HUD starts at no kills. Shown for the first time, it was made by the switch
    // just now, too late to hear this go itself.
    if (GameHUDController* hud = GameHUDController::Instance()) hud->ResetPlayerKilled();
}

void ScreenController::OnHumanOut(bool continueOffered) {
    // The HUD stays up under the offer, because the match may still go on. Only a final exit swaps
    // it for the game-over panel.
    if (continueOffered) {
        ActivateGameContinuePanel(true);
        return;
    }
    ActivateGameHUDPanel(false);
    ActivateGameOverPanel(true);
}

void ScreenController::OnHumanWon() {
    ActivateGameHUDPanel(false);
    ActivateGameVictoryPanel(true);
}

void ScreenController::Switch(const char* op, const eng::Ref<eng::GameObject>& screen, bool flag) {
    // Emitted before Show and even if the screen is already in that state, so the trace records
    // requests rather than changes.
    if (eng::Trace::Active()) eng::Trace::Emit("screen", {{"op", op}, {"flag", flag}});
    Show(screen, flag);
}

void ScreenController::InstantiateRoundTemplate(const std::vector<std::shared_ptr<eng::Template>>& templates,
                                                const char* list) {
    const int round = GameManager::Instance()->CurrentRoundIndex();
    // The negative test comes before the cast, which would turn -1 into a huge index. With 3
    // templates, indices 0 to 2 pass if their slot is filled; index 3 or an empty slot is logged
    // and nothing is created.
    if (round < 0 || round >= static_cast<int>(templates.size()) || !templates[static_cast<size_t>(round)]) {
        eng::Log::Engine("game",
                         std::string(list) + " has no template for round index " + std::to_string(round));
        return;
    }
    eng::Instantiate(*templates[static_cast<size_t>(round)]);
}
// Unlike a panel switch, each call with true makes another copy, so the old object has to be
// removed first. A call with false does nothing when no match exists.
void ScreenController::ActivateGamePlay(bool flag) {
    if (eng::Trace::Active()) eng::Trace::Emit("screen", {{"op", "ActivateGamePlay"}, {"flag", flag}});
    if (flag == true) {
        InstantiateRoundTemplate(gamePlayPrefs, "gamePlayPrefs");
        return;
    }
    if (auto* match = GameController::Instance()) GetScene().Destroy(match->Object());
}

// Separate from the gameplay, so that a lost round can be rebuilt while its scenery stays.
void ScreenController::ActivateEnvironment(bool flag) {
    if (eng::Trace::Active()) eng::Trace::Emit("screen", {{"op", "ActivateEnvironment"}, {"flag", flag}});
    if (flag == true) {
        InstantiateRoundTemplate(environmentsPrefs, "environmentsPrefs");
        return;
    }
    if (auto* environment = EnvironmentController::Instance()) GetScene().Destroy(environment->Object());
}

}  // namespace kurvo

ENG_REGISTER_COMPONENT(kurvo::ScreenController, [](eng::TypeBuilder<kurvo::ScreenController>& t) {
    using S = kurvo::ScreenController;
    // No code in this file assigns these members. A panel left unset is skipped by Show, and an
    // empty template list ends in the log line of InstantiateRoundTemplate.
    t.Field("mainMenuPanel", &S::mainMenuPanel)
        .Field("gameOverPanel", &S::gameOverPanel)
        .Field("carsPanel", &S::carsPanel)
        .Field("gamePlayPrefs", &S::gamePlayPrefs)
        .Field("environmentsPrefs", &S::environmentsPrefs)
        .Field("carsGarrageObj", &S::carsGarrageObj)
        .Field("gameHUDPanel", &S::gameHUDPanel)
        .Field("blackFlashPanel", &S::blackFlashPanel)
        .Field("gameInstructionPanel", &S::gameInstructionPanel)
        .Field("gameVictoryPanel", &S::gameVictoryPanel)
        .Field("quitDialog", &S::quitDialog)
        .Field("settingsDialog", &S::settingsDialog)
        .Field("gameContinuePanel", &S::gameContinuePanel)
        .Field("pauseDialog", &S::pauseDialog);
});

/*
 * Keeps the kill label in step with the counter in GameManager, shows the hand hints and opens the
 * pause dialog. The count itself lives in GameManager: the reset and update methods write it
 * there, then ShowKills reads it back into the label. The rivalOut event drives the update from
 * OnCreate until OnDestroy. Enabling the component starts the hints, and the end of their
 * animation hides them again.
 */
#include "game/screens/GameHUDController.h"

#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Reflection.h"
#include "engine/render/Animator.h"
#include "engine/ui/Text.h"
#include "game/match/MatchEvents.h"
#include "game/presentation/SoundManager.h"
#include "game/screens/ScreenController.h"
#include "game/state/GameManager.h"

namespace kurvo {

namespace {

void Show(const eng::Ref<eng::GameObject>& obj, bool on) {
    if (eng::GameObject* o = obj.Get()) o->SetActive(on);
}

}  // namespace

void GameHUDController::OnCreate() {
    instance = this;
    // The kill counter counts each rival the human's car knocks out (the panel switcher sets it to
    // 0 at the go).
    rivalOutSubscription =
        MatchEvents::Listen(MatchEvents::Get().rivalOut, *this, &GameHUDController::UpdatePlayerKilled);
}

void GameHUDController::OnDestroy() {
    MatchEvents::Get().rivalOut.Unsubscribe(rivalOutSubscription);
}

// Nothing here times the hints: once switched on they stay until OnHandAnimationComplete is
// called.
void GameHUDController::PlayHandsInstructions() {
    Show(leftHandInstructionObj, true);
    Show(rightHandInstructionObj, true);
    if (eng::Animator* animator = GetComponent<eng::Animator>()) animator->Play(HAND_HINTS_STATE, 0);
}

void GameHUDController::OnHandAnimationComplete() {
    Show(leftHandInstructionObj, false);
    Show(rightHandInstructionObj, false);
}

void GameHUDController::ResetPlayerKilled() {
    if (GameManager* game = GameManager::Instance()) game->SetPlayerKilledCounter(0);
    ShowKills();
}

// Reads the stored counter and writes it back one higher, so a count of 2 becomes 3 and the label
// reads "Kill:3". Without a GameManager nothing is counted and the label shows 0.
void GameHUDController::UpdatePlayerKilled() {
    if (GameManager* game = GameManager::Instance())
        game->SetPlayerKilledCounter(game->PlayerKilledCounter() + 1);
    ShowKills();
}

// The label changes only through this method, so code that sets the counter directly in
// GameManager leaves the old number on screen until the next reset or knock-out.
void GameHUDController::ShowKills() {
    const GameManager* game = GameManager::Instance();
    if (eng::ui::Text* text = playerKilledText.Get())
        text->SetText("Kill:" + std::to_string(game ? game->PlayerKilledCounter() : 0));
}

// Polled on each frame; a request opens the same dialog as the pause button, but without the click
// sound.
void GameHUDController::OnFrame() {
    if (!eng::Engine::Current().PauseRequested()) return;
    if (ScreenController* screens = ScreenController::Instance()) screens->ActivatePauseDialog(true);
}

void GameHUDController::OnPauseButtonClick() {
    SoundManager::ButtonClick();
    if (ScreenController* screens = ScreenController::Instance()) screens->ActivatePauseDialog(true);
}

}  // namespace kurvo

ENG_REGISTER_COMPONENT(kurvo::GameHUDController, [](eng::TypeBuilder<kurvo::GameHUDController>& t) {
    using H = kurvo::GameHUDController;
    t.Field("playerKilledText", &H::playerKilledText)
        .Field("leftHandInstructionObj", &H::leftHandInstructionObj)
        .Field("rightHandInstructionObj", &H::rightHandInstructionObj)
        .Op("PlayHandsInstructions", &H::PlayHandsInstructions)
        .Op("OnHandAnimationComplete", &H::OnHandAnimationComplete)
        .Op("ResetPlayerKilled", &H::ResetPlayerKilled)
        .Op("UpdatePlayerKilled", &H::UpdatePlayerKilled)
        .Op("OnPauseButtonClick", &H::OnPauseButtonClick);
});

/*
 * Leads the player from the lobby to the go. Enabling the panel starts a routine that shows the
 * ready message for a time that grows with the round's number of players, swaps it for the go
 * message and ends with the go sound. Separately, match events write the joined and lobby-full
 * lines into one shared text. The routine and the events do not wait for each other.
 */
#include "game/screens/GameInstructionPanelController.h"

#include "engine/core/Math.h"
#include "engine/core/Reflection.h"
#include "engine/ui/Text.h"
#include "game/data/DataCollection.h"
#include "game/data/GameConstants.h"
#include "game/match/MatchEvents.h"
#include "game/presentation/SoundManager.h"
#include "game/state/GameManager.h"

namespace kurvo {

namespace {

void Show(const eng::Ref<eng::GameObject>& obj, bool on) {
    if (eng::GameObject* o = obj.Get()) o->SetActive(on);
}

}  // namespace

// Both subscriptions last from creation to destruction, not from enable to disable; each needs its
// own handle to be ended.
void GameInstructionPanelController::OnCreate() {
    instance = this;
    // The lobby shows each player the match lets join, then that it is full.
    MatchEvents& match = MatchEvents::Get();
    joinedSubscription = MatchEvents::Listen(match.playerJoined, *this,
                                             &GameInstructionPanelController::DisplayGameJoinedPlayers);
    fullSubscription =
        MatchEvents::Listen(match.lobbyFull, *this, &GameInstructionPanelController::DisplayLobbyFullMessage);
}

void GameInstructionPanelController::OnDestroy() {
    MatchEvents::Get().playerJoined.Unsubscribe(joinedSubscription);
    MatchEvents::Get().lobbyFull.Unsubscribe(fullSubscription);
}

void GameInstructionPanelController::OnEnable() {
    StartRoutine(ShowGameReadyMessage());
}

void GameInstructionPanelController::DisplayGameJoinedPlayers(int currentPlayerNumber, int totalPlayers,
                                                              std::string_view playerName) {
    eng::ui::Text* text = playersJoinedText.Get();
    if (!text) return;
    // The colour is set each time because the lobby-full message leaves this same text red. Player
    // 3 of 8 called Ann gives "3/8 Ann joined!".
    text->color = eng::Color::White();
    text->SetText(std::to_string(currentPlayerNumber) + "/" + std::to_string(totalPlayers) + " " +
                  std::string(playerName) + " " + "joined!");
}

void GameInstructionPanelController::DisplayLobbyFullMessage() {
    eng::ui::Text* text = playersJoinedText.Get();
    if (!text) return;
    text->color = eng::Color::Red();
    text->SetText("Lobby Full!");
}

// The round is read once at the start, so a later change does not alter a running countdown.
// Without a GameManager the first round's player count is used.
eng::Routine GameInstructionPanelController::ShowGameReadyMessage() {
    const GameManager* game = GameManager::Instance();
    const int roundIndex = game ? game->CurrentRoundIndex() : 0;
    const int players = DataCollection::ForRound(DataCollection::ROUNDS_PER_CARS, roundIndex);

    Show(readyMessageObj, true);
    Show(goMessageObj, false);
    // The go message's time is taken out of the total, so both waits together last players times
    // INSTRUCTION_WAIT_TIME: with 4 players, four of those waits. A longer GO_MESSAGE_TIME brings
    // the swap forward without moving the end.
    co_await eng::WaitSeconds{players * GameConstants::INSTRUCTION_WAIT_TIME - GO_MESSAGE_TIME};
    Show(readyMessageObj, false);
    Show(goMessageObj, true);
    co_await eng::WaitSeconds{GO_MESSAGE_TIME};
    // The sound comes when the go message's time is over, not when the message appears. The
    // message stays switched on here; the next run hides it at its start.
    if (SoundManager* sound = SoundManager::Instance()) sound->PlayGoSound();
}

}  // namespace kurvo

ENG_REGISTER_COMPONENT(kurvo::GameInstructionPanelController,
                       [](eng::TypeBuilder<kurvo::GameInstructionPanelController>& t) {
                           using P = kurvo::GameInstructionPanelController;
                           t.Field("readyMessageObj", &P::readyMessageObj)
                               .Field("goMessageObj", &P::goMessageObj)
                               .Field("playersJoinedText", &P::playersJoinedText)
                               .Op("DisplayLobbyFullMessage", &P::DisplayLobbyFullMessage);
                       });

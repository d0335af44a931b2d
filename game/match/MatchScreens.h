// The lobby panel's and the match HUD's operations that a match calls. The match does not know
// those two screens: their controllers fill these in when they are created (and clear them when
// destroyed); an operation nobody filled in is skipped, so a match also runs without them.
#pragma once
#include <functional>
#include <string>

namespace kurvo {

struct MatchScreens {
    // Lobby panel: the join line of player `currentPlayerNumber` of `totalPlayers`, and "Lobby Full!".
    std::function<void(int currentPlayerNumber, int totalPlayers, const std::string& playerName)>
        displayGameJoinedPlayers;
    std::function<void()> displayLobbyFullMessage;
    // Match HUD: the kill counter of the game state set to 0 and shown.
    std::function<void()> resetPlayerKilled;

    static MatchScreens& Get();

    void DisplayGameJoinedPlayers(int currentPlayerNumber, int totalPlayers,
                                  const std::string& playerName) const {
        if (displayGameJoinedPlayers) displayGameJoinedPlayers(currentPlayerNumber, totalPlayers, playerName);
    }
    void DisplayLobbyFullMessage() const {
        if (displayLobbyFullMessage) displayLobbyFullMessage();
    }
    void ResetPlayerKilled() const {
        if (resetPlayerKilled) resetPlayerKilled();
    }
};

}  // namespace kurvo

#include "game/match/LobbyRules.h"

#include <algorithm>

#include "game/data/GameConstants.h"

namespace kurvo {

float LobbyDuration(int playersInRound) {
    return static_cast<float>(playersInRound) * GameConstants::INSTRUCTION_WAIT_TIME +
           GameConstants::INSTRUCTION_WAIT_TIME;
}

int LevelCarModelCount(int levelNumber) {
    // Levels start at 1; a level of 0 or less (never stored) still allows the first models.
    // Clamped before the sum, so that no level number can overflow it.
    return std::clamp(std::clamp(levelNumber, -3, GameConstants::TOTAL_GAME_CARS) + 3, 1,
                      GameConstants::TOTAL_GAME_CARS);
}

}  // namespace kurvo

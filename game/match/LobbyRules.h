// The numbers of the lobby: how long it lasts and which car models the level allows rivals.
#pragma once

namespace kurvo {

// Seconds from Play to the end of the lobby for a round announcing this many players.
float LobbyDuration(int playersInRound);

// Number of car models (0 up to this, exclusive) that rivals may use at a level.
int LevelCarModelCount(int levelNumber);

}  // namespace kurvo

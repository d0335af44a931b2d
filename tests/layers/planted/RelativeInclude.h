// Planted: an include that climbs past the engine's include root to the game above it.
#include "../../game/match/MatchEvents.h"

// Planted: a path spelled from the source root that still climbs on the way.
#include "engine/render/../../game/match/MatchEvents.h"

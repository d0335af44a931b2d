// Planted: the match reaching up into the cars it places.
#include "game/cars/PlayerCarMovement.h"

// Planted: the game state reaching up into the screens.
#include "game/screens/ScreenController.h"

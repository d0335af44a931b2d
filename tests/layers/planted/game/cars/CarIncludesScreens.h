// Planted: a car that switches panels itself instead of telling the match's events.
#include "game/screens/ScreenController.h"

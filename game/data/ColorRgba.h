#pragma once
#include "engine/core/Math.h"

namespace kurvo {

// The colour tables of the game data use the engine's RGBA colour, so they reach materials as is.
using ColorRgba = eng::Color;

}  // namespace kurvo

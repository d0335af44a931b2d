#pragma once
#include "engine/audio/AudioClip.h"
#include "engine/audio/ClipRecipe.h"

namespace eng {

// Renders a recipe into a clip at AudioClip::SAMPLE_RATE. The result is deterministic for a
// recipe, scaled to the recipe's peak level, and never exceeds [-1, 1].
AudioClip SynthesizeClip(const ClipRecipe& recipe);

}  // namespace eng

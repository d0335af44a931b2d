#pragma once
#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/ClipRecipe.h"

namespace eng {

// Renders a recipe into a clip at AudioClip::SAMPLE_RATE. The result is deterministic for a
// recipe, scaled to the recipe's peak level, and never exceeds [-1, 1].
AudioClip SynthesizeClip(const ClipRecipe& recipe);
// Its samples alone, interleaved.
std::vector<float> SynthesizeSamples(const ClipRecipe& recipe);
// The same, made on a thread of its own (see AudioClip::MakeInBackground).
std::shared_ptr<AudioClip> SynthesizeClipInBackground(ClipRecipe recipe);
// The number of frames SynthesizeClip makes for the recipe.
size_t ClipFrames(const ClipRecipe& recipe);

}  // namespace eng

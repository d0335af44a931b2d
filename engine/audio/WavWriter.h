#pragma once
#include <filesystem>
#include <string>

#include "engine/audio/AudioClip.h"

namespace eng {

// Writes a clip as a 16-bit PCM WAV file, for listening to synthesized sounds outside the
// game. Returns "" on success, otherwise what went wrong.
std::string WriteWav(const AudioClip& clip, const std::filesystem::path& file);

}  // namespace eng

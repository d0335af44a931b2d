#include "engine/audio/AudioSystem.h"

#include <cstdio>

#include "engine/audio/SdlAudioOutput.h"

namespace eng {

AudioSystem::AudioSystem(AudioBackend backend) : mixer(AudioMixer::Create()) {
    if (backend == AudioBackend::Device) {
        output = std::make_unique<SdlAudioOutput>(mixer);
    } else {
        auto null = std::make_unique<NullAudioOutput>(mixer);
        recorder = null.get();
        output = std::move(null);
    }
}

AudioSystem::~AudioSystem() = default;

std::string AudioSystem::LoadClips(const std::filesystem::path& recipeFile) {
    std::string error = clips.Load(recipeFile);
    if (!error.empty()) std::fprintf(stderr, "[audio] %s\n", error.c_str());
    return error;
}

}  // namespace eng

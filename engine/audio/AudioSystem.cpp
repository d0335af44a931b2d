#include "engine/audio/AudioSystem.h"

#include <sstream>

#include "engine/audio/SdlAudioOutput.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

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

std::string AudioSystem::LoadClips(const std::filesystem::path& recipeFolder) {
    std::string error = clips.Load(recipeFolder);
    if (!error.empty()) {
        std::istringstream lines(error);
        for (std::string line; std::getline(lines, line);) Log::Engine("audio", line);
    }
    return error;
}

void AudioSystem::OnEndFrame(Engine& engine) { Update(engine.clock.unscaledDeltaTime); }

}  // namespace eng

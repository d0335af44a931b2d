/*
 * Builds the mixer together with the output that pulls from it, and passes each frame's unscaled
 * time on to that output. Only the constructor that is given an engine registers the system
 * itself, and only then does the destructor take it out again.
 */
#include "engine/audio/AudioSystem.h"

#include "engine/audio/SdlAudioOutput.h"
#include "engine/core/Engine.h"

namespace eng {

AudioSystem::AudioSystem(AudioBackend backend) : mixer(AudioMixer::Create()) {
    if (backend == AudioBackend::Device) {
        output = std::make_unique<SdlAudioOutput>(mixer);
    } else {
        auto null = std::make_unique<NullAudioOutput>(mixer);
        // Taken before the move below, which leaves `null` empty.
        recorder = null.get();
        output = std::move(null);
    }
}

AudioSystem::AudioSystem(CaptureAudioOutput::Sink sink) : mixer(AudioMixer::Create()) {
    output = std::make_unique<CaptureAudioOutput>(mixer, std::move(sink));
}

AudioSystem::AudioSystem(AudioBackend backend, Engine& engine) : AudioSystem(backend) {
    engine.AddSystem(*this);
    attached = &engine;
}

AudioSystem::~AudioSystem() {
    if (attached) attached->RemoveSystem(*this);
}

void AudioSystem::OnEndFrame(Engine& engine) {
    Update(engine.clock.unscaledDeltaTime);
}

}  // namespace eng

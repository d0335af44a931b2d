#pragma once
#include <memory>

#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioOutput.h"
#include "engine/audio/AudioVoice.h"
#include "engine/audio/CaptureAudioOutput.h"
#include "engine/audio/NullAudioOutput.h"
#include "engine/core/EngineSystem.h"

namespace eng {

enum class AudioBackend {
    Null,    // headless runs and tests: silent, time steps from Update, events recorded
    Device,  // the sound device, or silent on the dummy driver when there is none
};

// Everything audio a run needs in one place: the mixer and its output. Declare it before the
// engine it is added to, so that it outlives the engine's sources. Added to an engine (Engine::AddSystem) it
// moves the sounds on with the clock's unscaled frame time, so they go on while the game's time is frozen;
// AudioSource components find it there.
class AudioSystem : public EngineSystem {
public:
    explicit AudioSystem(AudioBackend backend);
    // Adds itself to the engine and takes itself out again when destroyed, so it may be
    // declared after the engine.
    AudioSystem(AudioBackend backend, Engine& engine);
    // Records the mix into `sink` instead of playing it (CaptureAudioOutput).
    explicit AudioSystem(CaptureAudioOutput::Sink sink);
    ~AudioSystem() override;
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    AudioVoice CreateVoice() { return mixer->CreateVoice(); }
    // Once per frame with the real (unscaled) frame time: sounds go on while the game's time
    // is frozen.
    void Update(double realSeconds) { output->Update(realSeconds); }
    void OnEndFrame(Engine& engine) override;

    AudioMixer& Mixer() { return *mixer; }
    AudioOutput& Output() { return *output; }
    // The null output's record of events; nullptr on a device.
    const NullAudioOutput* Recorder() const { return recorder; }

private:
    std::shared_ptr<AudioMixer> mixer;
    std::unique_ptr<AudioOutput> output;
    const NullAudioOutput* recorder = nullptr;
    Engine* attached = nullptr;
};

}  // namespace eng

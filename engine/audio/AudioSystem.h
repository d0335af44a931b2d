#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioOutput.h"
#include "engine/audio/AudioVoice.h"
#include "engine/audio/ClipLibrary.h"
#include "engine/audio/NullAudioOutput.h"
#include "engine/core/EngineSystem.h"

namespace eng {

enum class AudioBackend {
    Null,    // headless runs and tests: silent, time steps from Update, events recorded
    Device,  // the sound device, or silent on the dummy driver when there is none
};

// Everything audio a run needs in one place: the mixer, its output and the clips. Added to an
// engine (Engine::AddSystem) it moves the sounds on with the clock's unscaled frame time, so
// they go on while the game's time is frozen; AudioSource components find it there.
class AudioSystem : public EngineSystem {
public:
    explicit AudioSystem(AudioBackend backend);
    ~AudioSystem() override;
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    // Synthesizes the clips of a recipe folder. Bad files are reported on stderr as
    // "[audio] <message>" and skipped; returns the messages ("" if all is well).
    std::string LoadClips(const std::filesystem::path& recipeFolder);
    ClipLibrary& Clips() { return clips; }
    std::shared_ptr<const AudioClip> FindClip(std::string_view name) const { return clips.Find(name); }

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
    ClipLibrary clips;
};

}  // namespace eng

#pragma once
#include <atomic>
#include <cstddef>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Asset.h"

namespace eng {

// A sound held in memory: float PCM at a fixed rate, mono or stereo, samples interleaved
// (left, right, left, right, ... for stereo). Clips are immutable once made and are shared
// between voices by std::shared_ptr<const AudioClip>. The game's clips are assets: templates
// name them "@audio/<Name>", made from the recipe assets/audio/<Name>.json.
//
// A clip can also be made in the background (MakeInBackground): its name, channels and length
// are known at once, and whatever reads its samples waits until they are there. Voices wait
// when they are given the clip, so the audio thread never does.
class AudioClip : public Asset {
public:
    static constexpr int SAMPLE_RATE = 44100;

    // channels outside 1..2 are taken as 1; a trailing partial frame is dropped.
    AudioClip(std::string name, int channels, std::vector<float> samples);
    ~AudioClip() override;
    AudioClip(AudioClip&& other) noexcept;
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    // Runs make() on a thread of its own; it must return frames * channels samples (a
    // shorter result is padded with silence, a longer one cut).
    static std::shared_ptr<AudioClip> MakeInBackground(std::string name, int channels, size_t frames,
                                                       std::function<std::vector<float>()> make);

    const std::string& Name() const { return name; }
    int Channels() const { return channels; }
    size_t FrameCount() const { return frameCount; }
    double Length() const { return static_cast<double>(frameCount) / SAMPLE_RATE; }
    // True once the samples are there; a clip made in the foreground always is.
    bool Ready() const { return ready.load(std::memory_order_acquire); }
    // Blocks until the samples are there.
    void Wait() const;

    // The accessors below wait for the samples.
    const float* Samples() const;
    float Sample(size_t frame, int channel) const { return Samples()[frame * channels + channel]; }
    // Largest absolute sample value.
    float Peak() const;
    // Root mean square over all samples.
    float Rms() const;

private:
    AudioClip(std::string name, int channels, size_t frames);

    std::string name;
    int channels = 1;
    std::vector<float> samples;
    size_t frameCount = 0;
    std::atomic<bool> ready{true};
    std::shared_future<void> pending;  // valid while made in the background
};

}  // namespace eng

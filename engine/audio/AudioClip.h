#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Asset.h"

namespace eng {

// A sound held in memory: PCM at a fixed rate, mono or stereo, samples interleaved
// (left, right, left, right, ... for stereo). A clip made from floats keeps them as they are; a
// clip made in the background (the game's synthesized sounds, many seconds of them) keeps 16-bit
// samples, half the memory, and the mixer turns them into floats as it goes. Clips are immutable once made
// and are shared between voices by std::shared_ptr<const AudioClip>. The game's clips are assets: templates
// name them "@audio/<Name>", made from the recipe assets/audio/<Name>.json.
//
// A clip can also be made in the background (MakeInBackground): its name, channels and length
// are known at once, and whatever reads its samples waits until they are there. Voices wait
// when they are given the clip, so the audio thread never does.
class AudioClip : public Asset {
public:
    static constexpr int SAMPLE_RATE = 44100;
    // A 16-bit sample is this many steps of full scale: 0.5 and other short binary fractions
    // come back exactly.
    static constexpr float PCM16_SCALE = 32768.0f;
    static float FromPcm16(int16_t v) { return static_cast<float>(v) * (1.0f / PCM16_SCALE); }
    static int16_t ToPcm16(float s);

    // channels outside 1..2 are taken as 1; a trailing partial frame is dropped.
    AudioClip(std::string name, int channels, std::vector<float> samples);
    ~AudioClip() override;
    AudioClip(AudioClip&& other) noexcept;
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    // When clips made "in the background" are made: at once on a thread of their own (the
    // default), or only when their samples are first asked for, on the asking thread. A process
    // that never mixes sound (headless) asks for the second and never pays for them.
    enum class Making { AtOnce, OnFirstUse };
    static void SetMaking(Making making);

    // Runs make() on a thread of its own (see Making); it must return frames * channels samples
    // (a shorter result is padded with silence, a longer one cut). Kept as 16-bit samples.
    static std::shared_ptr<AudioClip> MakeInBackground(std::string name, int channels, size_t frames,
                                                       std::function<std::vector<float>()> make);

    const std::string& Name() const { return name; }
    int Channels() const { return channels; }
    size_t FrameCount() const { return frameCount; }
    double Length() const { return static_cast<double>(frameCount) / SAMPLE_RATE; }
    // True once the samples are there; a clip made in the foreground always is.
    bool Ready() const { return ready.load(std::memory_order_acquire); }
    // Blocks until the samples are there (making them now if they were left for first use).
    void Wait() const;
    // Made only when its samples are asked for (Making::OnFirstUse), and not asked for yet.
    bool LeftForFirstUse() const { return deferred && !Ready(); }

    // The accessors below wait for the samples.
    // Exactly one of these is there: the float samples of a clip made from floats, or the
    // 16-bit samples of one made in the background; the other is null.
    const float* Samples() const;
    const int16_t* Pcm16() const;
    float Sample(size_t frame, int channel) const;
    // Largest absolute sample value.
    float Peak() const;
    // Root mean square over all samples.
    float Rms() const;

private:
    AudioClip(std::string name, int channels, size_t frames);

    std::string name;
    int channels = 1;
    std::vector<float> samples;
    std::vector<int16_t> pcm16;
    size_t frameCount = 0;
    std::atomic<bool> ready{true};
    std::shared_future<void> pending;  // valid while made in the background
    bool deferred = false;             // pending runs only when waited for
};

}  // namespace eng

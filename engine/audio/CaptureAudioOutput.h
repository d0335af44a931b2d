#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioOutput.h"

namespace eng {

// Output that records the mix instead of playing it: it pulls the mix as a device would, as
// much as each time step given to Update holds, and hands every block to a sink. For measuring
// a game's mix and for writing it to a file, with the same voices, volumes and limiter as a
// device hears.
class CaptureAudioOutput : public AudioOutput {
public:
    // Interleaved stereo frames (left, right) at AudioClip::SAMPLE_RATE.
    using Sink = std::function<void(const float* stereo, size_t frames)>;

    CaptureAudioOutput(std::shared_ptr<AudioMixer> mixer, Sink sink);
    void Update(double realSeconds) override;
    bool Silent() const override { return true; }
    // Frames handed to the sink so far.
    size_t Frames() const { return captured; }

private:
    static constexpr size_t BLOCK_FRAMES = 1024;
    std::shared_ptr<AudioMixer> mixer;
    Sink sink;
    std::vector<float> block;
    double owed = 0;  // frames due but not yet whole
    size_t captured = 0;
};

}  // namespace eng

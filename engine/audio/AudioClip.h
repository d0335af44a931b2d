#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace eng {

// A sound held in memory: float PCM at a fixed rate, mono or stereo, samples interleaved
// (left, right, left, right, ... for stereo). Clips are immutable once made and are shared
// between voices by std::shared_ptr<const AudioClip>.
class AudioClip {
public:
    static constexpr int SAMPLE_RATE = 44100;

    // channels outside 1..2 are taken as 1; a trailing partial frame is dropped.
    AudioClip(std::string name, int channels, std::vector<float> samples);

    const std::string& Name() const { return name; }
    int Channels() const { return channels; }
    size_t FrameCount() const { return frameCount; }
    double Length() const { return static_cast<double>(frameCount) / SAMPLE_RATE; }
    const float* Samples() const { return samples.data(); }
    float Sample(size_t frame, int channel) const { return samples[frame * channels + channel]; }
    // Largest absolute sample value.
    float Peak() const;
    // Root mean square over all samples.
    float Rms() const;

private:
    std::string name;
    int channels = 1;
    std::vector<float> samples;
    size_t frameCount = 0;
};

}  // namespace eng

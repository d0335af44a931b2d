#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace eng {

AudioClip::AudioClip(std::string clipName, int channelCount, std::vector<float> pcm)
    : name(std::move(clipName)), channels(channelCount == 2 ? 2 : 1), samples(std::move(pcm)) {
    frameCount = samples.size() / channels;
    samples.resize(frameCount * channels);
}

float AudioClip::Peak() const {
    float peak = 0;
    for (float s : samples) peak = std::max(peak, std::fabs(s));
    return peak;
}

float AudioClip::Rms() const {
    if (samples.empty()) return 0;
    double sum = 0;
    for (float s : samples) sum += static_cast<double>(s) * s;
    return static_cast<float>(std::sqrt(sum / samples.size()));
}

}  // namespace eng

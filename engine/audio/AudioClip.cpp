#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

#include "engine/core/Log.h"

namespace eng {

AudioClip::AudioClip(std::string clipName, int channelCount, std::vector<float> pcm)
    : name(std::move(clipName)), channels(channelCount == 2 ? 2 : 1), samples(std::move(pcm)) {
    frameCount = samples.size() / channels;
    samples.resize(frameCount * channels);
}

AudioClip::AudioClip(std::string clipName, int channelCount, size_t frames)
    : name(std::move(clipName)), channels(channelCount == 2 ? 2 : 1), frameCount(frames), ready(false) {}

AudioClip::AudioClip(AudioClip&& other) noexcept
    : name(std::move(other.name)),
      channels(other.channels),
      samples((other.Wait(), std::move(other.samples))),
      frameCount(other.frameCount) {
    other.frameCount = 0;
}

AudioClip::~AudioClip() {
    // The maker writes into this clip: it must be done before the clip goes.
    if (pending.valid()) pending.wait();
}

std::shared_ptr<AudioClip> AudioClip::MakeInBackground(std::string name, int channels, size_t frames,
                                                       std::function<std::vector<float>()> make) {
    std::shared_ptr<AudioClip> clip(new AudioClip(std::move(name), channels, frames));
    AudioClip* target = clip.get();
    clip->pending =
        std::async(std::launch::async, [target, make = std::move(make)] {
            std::vector<float> pcm;
            try {
                pcm = make();
            } catch (const std::exception& e) {
                // Out of memory at worst: the clip stays silent rather than taking
                // the game down with it.
                Log::Engine("audio", target->name + ": could not be made (" + e.what() + "), silent");
            }
            pcm.resize(target->frameCount * target->channels, 0.0f);
            target->samples = std::move(pcm);
            target->ready.store(true, std::memory_order_release);
        }).share();
    return clip;
}

void AudioClip::Wait() const {
    if (!Ready()) pending.wait();
}

const float* AudioClip::Samples() const {
    Wait();
    return samples.data();
}

float AudioClip::Peak() const {
    Wait();
    float peak = 0;
    for (float s : samples) peak = std::max(peak, std::fabs(s));
    return peak;
}

float AudioClip::Rms() const {
    Wait();
    if (samples.empty()) return 0;
    double sum = 0;
    for (float s : samples) sum += static_cast<double>(s) * s;
    return static_cast<float>(std::sqrt(sum / samples.size()));
}

}  // namespace eng

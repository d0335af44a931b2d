#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/Threads.h"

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
      pcm16(std::move(other.pcm16)),
      frameCount(other.frameCount) {
    other.frameCount = 0;
}

namespace {
std::atomic<AudioClip::Making> making{AudioClip::Making::AtOnce};
}  // namespace

void AudioClip::SetMaking(Making m) {
    making.store(m);
}

AudioClip::~AudioClip() {
    // The maker writes into this clip: it must be done before the clip goes. A maker left for
    // first use never started and is not run now.
    if (pending.valid() && !deferred) pending.wait();
}

std::shared_ptr<AudioClip> AudioClip::MakeInBackground(std::string name, int channels, size_t frames,
                                                       std::function<std::vector<float>()> make) {
    std::shared_ptr<AudioClip> clip(new AudioClip(std::move(name), channels, frames));
    AudioClip* target = clip.get();
    clip->deferred = making.load() == Making::OnFirstUse;
    // Where no thread can be started (the web) a clip to make at once is made here, while loading.
    const std::launch atOnce = BackgroundLaunch();
    clip->pending =
        std::async(clip->deferred ? std::launch::deferred : atOnce, [target, make = std::move(make)] {
            std::vector<float> pcm;
            try {
                pcm = make();
            } catch (const std::exception& e) {
                // Out of memory at worst: the clip stays silent rather than taking
                // the game down with it.
                Log::Engine("audio", target->name + ": could not be made (" + e.what() + "), silent");
            }
            pcm.resize(target->frameCount * target->channels, 0.0f);
            std::vector<int16_t> compact(pcm.size());
            std::transform(pcm.begin(), pcm.end(), compact.begin(), ToPcm16);
            pcm = {};  // before the clip's own copy is kept, so that both are never held long
            target->pcm16 = std::move(compact);
            target->ready.store(true, std::memory_order_release);
        }).share();
    if (!clip->deferred && atOnce == std::launch::deferred) clip->pending.wait();
    return clip;
}

void AudioClip::Wait() const {
    if (!Ready()) pending.wait();
}

int16_t AudioClip::ToPcm16(float s) {
    const float scaled = std::round(std::clamp(s, -1.0f, 1.0f) * PCM16_SCALE);
    return static_cast<int16_t>(std::min(scaled, PCM16_SCALE - 1.0f));
}

const float* AudioClip::Samples() const {
    Wait();
    return samples.empty() ? nullptr : samples.data();
}

const int16_t* AudioClip::Pcm16() const {
    Wait();
    return pcm16.empty() ? nullptr : pcm16.data();
}

float AudioClip::Sample(size_t frame, int channel) const {
    Wait();
    const size_t i = frame * static_cast<size_t>(channels) + static_cast<size_t>(channel);
    return pcm16.empty() ? samples[i] : FromPcm16(pcm16[i]);
}

float AudioClip::Peak() const {
    Wait();
    float peak = 0;
    for (float s : samples) peak = std::max(peak, std::fabs(s));
    for (int16_t s : pcm16) peak = std::max(peak, std::fabs(FromPcm16(s)));
    return peak;
}

float AudioClip::Rms() const {
    Wait();
    const size_t n = samples.size() + pcm16.size();
    if (n == 0) return 0;
    double sum = 0;
    for (float s : samples) sum += static_cast<double>(s) * s;
    for (int16_t s : pcm16) sum += static_cast<double>(FromPcm16(s)) * FromPcm16(s);
    return static_cast<float>(std::sqrt(sum / static_cast<double>(n)));
}

}  // namespace eng

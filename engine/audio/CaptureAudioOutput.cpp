#include "engine/audio/CaptureAudioOutput.h"

#include <algorithm>
#include <cmath>

namespace eng {

CaptureAudioOutput::CaptureAudioOutput(std::shared_ptr<AudioMixer> m, Sink s)
    : mixer(std::move(m)), sink(std::move(s)), block(BLOCK_FRAMES * 2) {}

void CaptureAudioOutput::Update(double realSeconds) {
    if (!(realSeconds > 0)) return;
    // Steps that are not a whole number of frames leave the rest for the next one, so that the
    // recording keeps pace with the clock.
    owed += realSeconds * AudioClip::SAMPLE_RATE;
    size_t frames = static_cast<size_t>(std::floor(owed));
    owed -= static_cast<double>(frames);
    while (frames > 0) {
        const size_t n = std::min(frames, BLOCK_FRAMES);
        mixer->Mix(block.data(), n);
        if (sink) sink(block.data(), n);
        captured += n;
        frames -= n;
    }
}

}  // namespace eng

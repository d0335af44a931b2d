#include "engine/audio/NullAudioOutput.h"

namespace eng {

NullAudioOutput::NullAudioOutput(std::shared_ptr<AudioMixer> owner) : mixer(std::move(owner)) {
    // Room for the whole record at once: a sound in a match does not grow it.
    events.reserve(MAX_EVENTS);
    mixer->SetListener(this);
}

NullAudioOutput::~NullAudioOutput() {
    mixer->SetListener(nullptr);
}

void NullAudioOutput::Update(double realSeconds) {
    // The negated test also rejects NaN.
    if (!(realSeconds > 0)) return;
    clock += realSeconds;
    mixer->Advance(realSeconds);
}

void NullAudioOutput::OnAudioEvent(AudioEvent event) {
    if (events.size() >= MAX_EVENTS) events.erase(events.begin(), events.begin() + MAX_EVENTS / 2);
    event.time = clock;
    events.push_back(std::move(event));
}

}  // namespace eng

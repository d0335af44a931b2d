#include "engine/audio/AudioVoice.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/audio/AudioMixer.h"

namespace eng {

AudioVoice::~AudioVoice() {
    Release();
}

AudioVoice::AudioVoice(AudioVoice&& other) noexcept
    : mixer(std::move(other.mixer)), slot(other.slot), generation(other.generation) {}

AudioVoice& AudioVoice::operator=(AudioVoice&& other) noexcept {
    if (this != &other) {
        Release();
        mixer = std::move(other.mixer);
        slot = other.slot;
        generation = other.generation;
    }
    return *this;
}

void AudioVoice::Release() {
    if (mixer) mixer->Release(slot, generation);
    mixer.reset();
}

void AudioVoice::SetClip(std::shared_ptr<const AudioClip> clip) {
    if (!mixer) return;
    // Here, so that the audio thread never waits for samples. A clip left for first use belongs to
    // a process that mixes nothing (headless): its playback only counts frames, so it is not made.
    if (clip && !clip->LeftForFirstUse()) clip->Wait();
    std::shared_ptr<const AudioClip> dropped, droppedTail;  // freed after the lock is let go
    std::lock_guard lock(mixer->mutex);
    AudioMixer::Slot* s = mixer->Find(slot, generation);
    if (!s || s->clip == clip) return;
    droppedTail = AudioMixer::CutOff(*s);
    dropped = std::exchange(s->clip, std::move(clip));
    s->state = AudioMixer::State::Stopped;
    s->position = 0;
}

template <typename T, typename F>
T AudioVoice::With(T fallback, F f) const {
    if (!mixer) return fallback;
    std::lock_guard lock(mixer->mutex);
    AudioMixer::Slot* s = mixer->Find(slot, generation);
    return s ? f(*s) : fallback;
}

std::shared_ptr<const AudioClip> AudioVoice::Clip() const {
    return With<std::shared_ptr<const AudioClip>>(nullptr, [](AudioMixer::Slot& s) { return s.clip; });
}

void AudioVoice::Play() {
    if (mixer) mixer->Transition(slot, generation, AudioEventKind::Play);
}
void AudioVoice::Stop() {
    if (mixer) mixer->Transition(slot, generation, AudioEventKind::Stop);
}
void AudioVoice::Pause() {
    if (mixer) mixer->Transition(slot, generation, AudioEventKind::Pause);
}
void AudioVoice::Resume() {
    if (mixer) mixer->Transition(slot, generation, AudioEventKind::Resume);
}

bool AudioVoice::IsPlaying() const {
    return With(false, [](AudioMixer::Slot& s) { return s.state == AudioMixer::State::Playing; });
}

bool AudioVoice::IsPaused() const {
    return With(false, [](AudioMixer::Slot& s) { return s.state == AudioMixer::State::Paused; });
}

void AudioVoice::SetVolume(float volume) {
    With(false, [&](AudioMixer::Slot& s) {
        s.volume = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
        if (s.state != AudioMixer::State::Playing) s.gain = s.volume;  // nothing heard to glide from
        return true;
    });
}

float AudioVoice::Volume() const {
    return With(0.0f, [](AudioMixer::Slot& s) { return s.volume; });
}

void AudioVoice::SetPitch(float pitch) {
    if (!mixer) return;
    const float clamped = std::isnan(pitch) ? 0.0f : std::clamp(pitch, 0.0f, MAX_PITCH);
    std::shared_ptr<const AudioClip> droppedTail;  // freed after the lock is let go
    std::lock_guard lock(mixer->mutex);
    AudioMixer::Slot* s = mixer->Find(slot, generation);
    if (!s) return;
    // Held at 0 the voice falls silent: like any cut, it fades out rather than clicks.
    if (clamped <= 0) droppedTail = AudioMixer::CutOff(*s);
    s->pitch = clamped;
}

float AudioVoice::Pitch() const {
    return With(0.0f, [](AudioMixer::Slot& s) { return s.pitch; });
}

void AudioVoice::SetLoop(bool loop) {
    With(false, [&](AudioMixer::Slot& s) {
        s.loop = loop;
        return true;
    });
}

bool AudioVoice::Loop() const {
    return With(false, [](AudioMixer::Slot& s) { return s.loop; });
}

double AudioVoice::Time() const {
    return With(0.0, [](AudioMixer::Slot& s) { return s.position / AudioClip::SAMPLE_RATE; });
}

}  // namespace eng

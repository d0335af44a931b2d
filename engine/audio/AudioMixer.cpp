/*
 * Keeps each voice's playback state in a reusable slot, and sums the slots into one limited stereo
 * buffer. Voice handles name a slot by index and generation; Transition and Release change it for
 * them, while Mix or Advance moves it along, all under the same mutex. A sound that is cut leaves
 * a copy of its state in the slot's tail, which Mix fades out beside whatever the slot plays next.
 * Clips and events taken out under the lock are freed or reported only after it is let go.
 */
#include "engine/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace eng {

std::string_view ToString(AudioEventKind kind) {
    switch (kind) {
        case AudioEventKind::Play:
            return "play";
        case AudioEventKind::Pause:
            return "pause";
        case AudioEventKind::Resume:
            return "resume";
        case AudioEventKind::Stop:
            return "stop";
    }
    // Reached only by a value outside the enum.
    return "?";
}

std::shared_ptr<AudioMixer> AudioMixer::Create() {
    // The constructor is private, so std::make_shared could not call it.
    return std::shared_ptr<AudioMixer>(new AudioMixer());
}

AudioVoice AudioMixer::CreateVoice() {
    std::shared_ptr<const AudioClip> dropped;  // a reused slot's fade; freed after the lock
    std::lock_guard lock(mutex);
    uint32_t index;
    if (!freeSlots.empty()) {
        index = freeSlots.back();
        freeSlots.pop_back();
    } else {
        index = static_cast<uint32_t>(slots.size());
        slots.emplace_back();
    }
    // Taken only after the list has grown, since growing can move every slot.
    Slot& s = slots[index];
    // The generation outlives the reset, so handles of the slot's earlier voices still fail to
    // match.
    uint32_t generation = s.generation;
    dropped = std::move(s.tail.clip);
    s = Slot{};
    s.used = true;
    s.generation = generation;
    return AudioVoice(shared_from_this(), index, generation);
}

// The caller must hold the mutex and drop the pointer with it, because CreateVoice can move the
// slots. A handle for slot 3, generation 0 finds nothing once that voice is released, as the slot
// is then at generation 1.
AudioMixer::Slot* AudioMixer::Find(uint32_t slot, uint32_t generation) {
    if (slot >= slots.size() || !slots[slot].used || slots[slot].generation != generation) return nullptr;
    return &slots[slot];
}

const AudioMixer::Slot* AudioMixer::Find(uint32_t slot, uint32_t generation) const {
    return const_cast<AudioMixer*>(this)->Find(slot, generation);
}

void AudioMixer::Release(uint32_t slot, uint32_t generation) {
    std::shared_ptr<const AudioClip> dropped, droppedTail;  // freed after the lock is let go
    std::optional<AudioEvent> event;
    {
        std::lock_guard lock(mutex);
        Slot* s = Find(slot, generation);
        if (!s) return;
        // A paused voice reports a stop too. The event is made here because it needs the clip's
        // name before the clip is moved out.
        if (s->state != State::Stopped && s->clip)
            event = AudioEvent{AudioEventKind::Stop, s->clip->Name(), slot, 0};
        // A voice dropped while heard (its object destroyed) fades out like any other cut.
        droppedTail = CutOff(*s);
        // Carried over the reset below, so Mix can go on fading a slot that no longer has a voice.
        Slot::Tail fading = std::move(s->tail);
        dropped = std::move(s->clip);
        *s = Slot{};
        s->tail = std::move(fading);
        // Makes every handle to the old voice stale before the slot is offered for reuse.
        s->generation = generation + 1;
        freeSlots.push_back(slot);
    }
    // Outside the block above because Notify locks the same mutex, which is not recursive.
    Notify(std::move(event));
}

std::shared_ptr<const AudioClip> AudioMixer::CutOff(Slot& s) {
    // Nothing to fade for a voice not heard yet (played since the last mix).
    if (s.state != State::Playing || !s.clip || s.pitch <= 0 || s.gain <= 0 || s.startUnchecked)
        return nullptr;
    // One slot holds one fade: a second cut within the fade time replaces the first.
    std::shared_ptr<const AudioClip> previous = std::move(s.tail.clip);
    // Copied rather than moved, as the slot itself keeps the clip for a later play or resume.
    s.tail.clip = s.clip;
    s.tail.position = s.position;
    s.tail.gain = s.gain;
    s.tail.pitch = s.pitch;
    s.tail.loop = s.loop;
    // 0.005 s at 44100 frames per second is 220.5, cut to 220 frames.
    s.tail.remaining = static_cast<uint32_t>(CUT_FADE_SECONDS * AudioClip::SAMPLE_RATE);
    return previous;
}

void AudioMixer::Transition(uint32_t slot, uint32_t generation, AudioEventKind kind) {
    std::optional<AudioEvent> event;
    std::shared_ptr<const AudioClip> dropped;  // freed after the lock is let go
    {
        std::lock_guard lock(mutex);
        Slot* s = Find(slot, generation);
        if (!s || !s->clip) return;
        bool changed = false;
        // Must come before the switch, because CutOff reads the state, position and gain that the
        // switch overwrites. Resume is left out: on a voice already playing it changes nothing,
        // and a fade would sound on top of the voice.
        if (kind != AudioEventKind::Resume) dropped = CutOff(*s);
        switch (kind) {
            // Restarts from the beginning and reports a play even when the voice is already
            // playing.
            case AudioEventKind::Play:
                s->state = State::Playing;
                s->position = 0;
                s->gain = s->volume;
                s->startUnchecked = true;
                changed = true;
                break;
            case AudioEventKind::Stop:
                // Stopping a stopped voice sends no event; stopping a paused one does.
                changed = s->state != State::Stopped;
                s->state = State::Stopped;
                s->position = 0;
                break;
            case AudioEventKind::Pause:
                changed = s->state == State::Playing;
                if (changed) s->state = State::Paused;
                break;
            case AudioEventKind::Resume:
                changed = s->state == State::Paused;
                if (changed) {
                    s->state = State::Playing;
                    s->gain = 0;  // resumes mid-sound: glide in
                }
                break;
        }
        if (changed) event = AudioEvent{kind, s->clip->Name(), slot, 0};
    }
    Notify(std::move(event));
}

// Copies the pointer under the lock and calls it without the lock, so a listener may call back
// into the mixer. The listener must stay alive until that call returns.
void AudioMixer::Notify(std::optional<AudioEvent> event) {
    if (!event) return;
    AudioEventListener* target;
    {
        std::lock_guard lock(mutex);
        target = listener;
    }
    if (target) target->OnAudioEvent(std::move(*event));
}

bool AudioMixer::StartsLoud(const AudioClip& clip) {
    constexpr float AUDIBLE = 1.0f / 256;
    // An empty clip has no frame 0 to read.
    if (clip.FrameCount() == 0) return false;
    for (int c = 0; c < clip.Channels(); ++c)
        if (std::fabs(clip.Sample(0, c)) > AUDIBLE) return true;
    return false;
}

// Makes sure the position lies inside the clip, wrapping a loop or stopping the voice. In a loop
// of 1000 frames, position 1002.5 becomes 2.5, so the fraction is kept. A stop made here sends no
// event.
bool AudioMixer::KeepPlaying(Slot& s) {
    const double frames = static_cast<double>(s.clip->FrameCount());
    if (s.position < frames) return true;
    if (s.loop && frames > 0) {
        s.position = std::fmod(s.position, frames);
        return true;
    }
    s.state = State::Stopped;
    s.position = 0;
    return false;
}

namespace {
// The two overloads let one mixing loop read both sample formats.
float Value(float v) {
    return v;
}
float Value(int16_t v) {
    return AudioClip::FromPcm16(v);
}
// Runs `mix` over the clip's samples, 16-bit or float; false when it has none.
template <class Mix>
bool WithSamples(const AudioClip& clip, Mix&& mix) {
    if (const int16_t* pcm16 = clip.Pcm16()) {
        mix(pcm16);
        return true;
    }
    if (const float* samples = clip.Samples()) {
        mix(samples);
        return true;
    }
    return false;
}
}  // namespace

void AudioMixer::MixSlot(Slot& s, float* out, size_t frames, float heard) {
    const AudioClip& clip = *s.clip;
    const size_t count = clip.FrameCount();
    const size_t channels = static_cast<size_t>(clip.Channels());
    const size_t right = channels - 1;  // a mono clip feeds both sides from channel 0
    constexpr float GLIDE_STEP = static_cast<float>(1.0 / (VOLUME_GLIDE_SECONDS * AudioClip::SAMPLE_RATE));
    if (s.startUnchecked) {
        // A clip that starts in silence starts at its volume; one that starts mid-sound (a loop
        // whose end is folded onto its start) glides in instead of clicking.
        s.startUnchecked = false;
        if (StartsLoud(clip)) s.gain = 0;
    }
    const auto mix = [&](const auto* data) {
        for (size_t i = 0; i < frames; ++i) {
            if (!KeepPlaying(s)) return;
            // Each frame moves the gain by at most 1/220.5, so going from 0 to 1 takes 221 frames
            // and a smaller change takes fewer.
            s.gain += std::clamp(s.volume - s.gain, -GLIDE_STEP, GLIDE_STEP);
            // The filter's factor stays out of s.gain, so an unheard voice glides just as a heard
            // one does.
            const float gain = s.gain * heard;
            // Blends the two nearest frames: position 10.25 takes three quarters of frame 10 and
            // one quarter of frame 11.
            size_t i0 = static_cast<size_t>(s.position);
            float frac = static_cast<float>(s.position - static_cast<double>(i0));
            size_t i1 = i0 + 1;
            // After the last frame a loop blends into frame 0; any other clip holds its last
            // frame.
            if (i1 >= count) i1 = s.loop ? 0 : i0;
            const auto* a = data + i0 * channels;
            const auto* b = data + i1 * channels;
            const float l0 = Value(a[0]), l1 = Value(b[0]), r0 = Value(a[right]), r1 = Value(b[right]);
            out[2 * i] += gain * (l0 + (l1 - l0) * frac);
            out[2 * i + 1] += gain * (r0 + (r1 - r0) * frac);
            s.position += s.pitch;
        }
        KeepPlaying(s);  // a clip that ends exactly with this buffer stops now, not on the next one
    };
    if (!WithSamples(clip, mix)) KeepPlaying(s);  // no samples at all: stops at once
}

void AudioMixer::MixTail(Slot::Tail& t, float* out, size_t frames, float heard) {
    const AudioClip& clip = *t.clip;
    const double count = static_cast<double>(clip.FrameCount());
    const size_t channels = static_cast<size_t>(clip.Channels());
    const size_t right = channels - 1;
    // Worked out anew for each buffer, yet the slope stays the same because gain and remaining
    // shrink together: 0.8 over 220 frames and 0.436 over the last 120 both give about 0.0036. Mix
    // calls this only with remaining above 0, so the division holds.
    const float step = t.gain / static_cast<float>(t.remaining);
    const auto mix = [&](const auto* data) {
        for (size_t i = 0; i < frames && t.remaining > 0; ++i, --t.remaining) {
            if (t.position >= count) {
                if (!t.loop || count <= 0) {
                    // The break skips the loop's decrement, which would wrap this unsigned count
                    // below zero.
                    t.remaining = 0;
                    break;
                }
                t.position = std::fmod(t.position, count);
            }
            const auto* a =
                data + static_cast<size_t>(t.position) * channels;  // nearest sample is enough here
            out[2 * i] += heard * t.gain * Value(a[0]);
            out[2 * i + 1] += heard * t.gain * Value(a[right]);
            t.gain = std::max(0.0f, t.gain - step);
            t.position += t.pitch;
        }
    };
    if (!WithSamples(clip, mix)) t.remaining = 0;
}

void AudioMixer::Mix(float* stereoOut, size_t frames) {
    std::memset(stereoOut, 0, frames * 2 * sizeof(float));
    std::lock_guard lock(mutex);
    for (Slot& s : slots) {
        // Looked at before `used`, since a released slot may still be fading. A finished tail
        // keeps its clip, so that the audio thread does not free it.
        if (s.tail.remaining > 0 && s.tail.clip)
            MixTail(s.tail, stereoOut, frames, !voiceFilter || voiceFilter(*s.tail.clip) ? 1.0f : 0.0f);
        if (!s.used || s.state != State::Playing || !s.clip) continue;
        if (s.pitch > 0)
            MixSlot(s, stereoOut, frames, !voiceFilter || voiceFilter(*s.clip) ? 1.0f : 0.0f);
        else
            s.gain = 0;  // silent while held: glides in when it moves again
    }
    // Runs even when no voice plays, so the limiter's gain keeps recovering through silence.
    Limit(stereoOut, frames);
}

void AudioMixer::Limit(float* stereo, size_t frames) {
    // Per frame, the gain climbs back toward 1 by this share of the way.
    static const float RELEASE_STEP =
        static_cast<float>(1.0 - std::exp(-1.0 / (LIMITER_RELEASE_SECONDS * AudioClip::SAMPLE_RATE)));
    for (size_t i = 0; i < frames; ++i) {
        float& left = stereo[2 * i];
        float& right = stereo[2 * i + 1];
        left *= masterVolume;
        right *= masterVolume;
        // Recovery comes first and the peak check after it, so the climb cannot lift this frame
        // over the ceiling. The step is about 0.00015, which closes some 63% of the gap in 0.15 s.
        limiterGain += (1 - limiterGain) * RELEASE_STEP;
        // Both sides by one gain, so that a loud sound keeps its place between them.
        const float peak = std::max(std::fabs(left), std::fabs(right));
        // A peak of 1.78 at gain 1 sets the gain to 0.5, which brings it to 0.89. The peak cannot
        // be 0 inside this branch.
        if (peak * limiterGain > LIMITER_CEILING) limiterGain = LIMITER_CEILING / peak;
        left = std::clamp(left * limiterGain, -LIMITER_CEILING, LIMITER_CEILING);
        right = std::clamp(right * limiterGain, -LIMITER_CEILING, LIMITER_CEILING);
    }
}

// Mix calls the filter with the mutex held, so a filter must not call back into the mixer.
void AudioMixer::SetVoiceFilter(VoiceFilter filter) {
    std::lock_guard lock(mutex);
    voiceFilter = std::move(filter);
}

void AudioMixer::Advance(double seconds) {
    // Written this way round so that NaN is refused as well.
    if (!(seconds > 0)) return;
    std::lock_guard lock(mutex);
    for (Slot& s : slots) {
        if (!s.used || s.state != State::Playing || !s.clip || s.pitch <= 0) continue;
        // Half a second at pitch 2 moves 44100 frames. Only the clip's length is needed, so this
        // does not wait for its samples to be made.
        s.position += seconds * AudioClip::SAMPLE_RATE * s.pitch;
        KeepPlaying(s);
    }
}

void AudioMixer::SetMasterVolume(float volume) {
    std::lock_guard lock(mutex);
    masterVolume = std::clamp(volume, 0.0f, 1.0f);
}

float AudioMixer::MasterVolume() const {
    std::lock_guard lock(mutex);
    return masterVolume;
}

void AudioMixer::SetListener(AudioEventListener* newListener) {
    std::lock_guard lock(mutex);
    listener = newListener;
}

// A voice held at pitch 0 still counts as playing.
size_t AudioMixer::PlayingCount() const {
    std::lock_guard lock(mutex);
    return static_cast<size_t>(std::count_if(
        slots.begin(), slots.end(), [](const Slot& s) { return s.used && s.state == State::Playing; }));
}

}  // namespace eng

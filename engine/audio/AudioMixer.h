#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioEvent.h"
#include "engine/audio/AudioVoice.h"

namespace eng {

// Software mixer: owns every voice's state and sums the playing voices into a stereo float
// buffer at AudioClip::SAMPLE_RATE. Voices are driven from the main thread; Mix runs on the
// audio thread. One mutex guards the voice list; Mix never allocates.
//
// Always owned by std::shared_ptr (voices keep it alive), so make it with Create().
class AudioMixer : public std::enable_shared_from_this<AudioMixer> {
public:
    // The master bus ends in a limiter: the mix passes unchanged while it stays under this
    // level (just under -1 dBFS, so that a phone's own output stage does not clip), and
    // louder moments are turned down at once to it, coming back up over LIMITER_RELEASE_SECONDS.
    static constexpr float LIMITER_CEILING = 0.89f;
    static constexpr double LIMITER_RELEASE_SECONDS = 0.15;
    // A playing voice's volume glides to a new value over at most this long instead of jumping,
    // so volume ramps set once per frame do not crackle. The same glide brings in a sound that
    // starts mid-waveform: a resume, a pitch leaving 0, a clip whose first sample is not silent.
    static constexpr double VOLUME_GLIDE_SECONDS = 0.005;
    // A sound cut off while heard (paused, stopped, restarted, its clip changed, its voice
    // dropped) fades out over
    // this long instead of ending in a click. The fade is heard only: the voice's state and
    // position change at once.
    static constexpr double CUT_FADE_SECONDS = 0.005;

    static std::shared_ptr<AudioMixer> Create();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    AudioVoice CreateVoice();

    // Audio thread: writes `frames` interleaved stereo frames (left, right) of every playing
    // voice, scaled by the master volume and limited; playing voices move on.
    void Mix(float* stereoOut, size_t frames);
    // Only voices whose clip passes are heard in the mix; the others play on unheard. For
    // measuring one part of a mix (the music, the engine) on its own; empty for all voices.
    using VoiceFilter = std::function<bool(const AudioClip&)>;
    void SetVoiceFilter(VoiceFilter filter);
    // Moves every playing voice on by `seconds` without producing sound; for outputs that
    // pull nothing. Voices that reach the end of a clip that does not loop stop.
    void Advance(double seconds);

    void SetMasterVolume(float volume);  // clamped to 0..1
    float MasterVolume() const;
    // Receives play, pause, resume and stop events; nullptr for none. Not owned.
    void SetListener(AudioEventListener* listener);
    // Voices playing right now (paused ones excluded).
    size_t PlayingCount() const;

private:
    friend class AudioVoice;
    enum class State { Stopped, Playing, Paused };
    struct Slot {
        bool used = false;
        uint32_t generation = 0;
        std::shared_ptr<const AudioClip> clip;
        State state = State::Stopped;
        double position = 0;  // in clip frames
        float volume = 1;
        float gain = 1;  // the volume heard right now, gliding toward volume while mixed
        // Played, not mixed yet: whether it starts mid-sound (and glides in) is looked at when
        // it is first mixed, so playing does not make a clip left for first use (headless).
        bool startUnchecked = false;
        float pitch = 1;
        bool loop = false;
        // The fading end of a sound that was cut off. The clip is let go by the main thread only
        // (never on the audio thread), the next time the slot is cut or given back.
        struct Tail {
            std::shared_ptr<const AudioClip> clip;
            double position = 0;
            float gain = 0;
            float pitch = 1;
            bool loop = false;
            uint32_t remaining = 0;  // frames still to fade
        } tail;
    };

    AudioMixer() = default;
    Slot* Find(uint32_t slot, uint32_t generation);
    const Slot* Find(uint32_t slot, uint32_t generation) const;
    static bool KeepPlaying(Slot& s);
    static bool StartsLoud(const AudioClip& clip);
    // `heard` 0 moves the voice on without adding it to the mix.
    static void MixSlot(Slot& s, float* out, size_t frames, float heard);
    static void MixTail(Slot::Tail& t, float* out, size_t frames, float heard);
    void Limit(float* stereo, size_t frames);
    // Starts the fade of what the slot plays right now, if it is heard; returns the clip of the
    // fade it replaces, to be let go outside the lock.
    static std::shared_ptr<const AudioClip> CutOff(Slot& s);
    void Release(uint32_t slot, uint32_t generation);
    // Changes a voice's state under the lock and tells the listener outside it.
    void Transition(uint32_t slot, uint32_t generation, AudioEventKind kind);
    void Notify(std::optional<AudioEvent> event);

    mutable std::mutex mutex;
    std::vector<Slot> slots;
    std::vector<uint32_t> freeSlots;
    float masterVolume = 1;
    float limiterGain = 1;
    VoiceFilter voiceFilter;
    AudioEventListener* listener = nullptr;
};

}  // namespace eng

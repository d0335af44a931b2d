#pragma once
#include <cstdint>
#include <memory>

#include "engine/audio/AudioClip.h"

namespace eng {

class AudioMixer;

// One playing sound inside a mixer: a clip, a play position, volume, pitch and loop. Made by
// AudioMixer::CreateVoice; movable, not copyable; gives its slot back when destroyed. An
// empty voice (default-made or moved from) ignores every call and reports nothing playing.
//
// States: stopped (position 0), playing, paused (position kept). Calls from the main thread;
// the audio thread only reads the voice while mixing.
class AudioVoice {
public:
    static constexpr float MAX_PITCH = 4.0f;

    AudioVoice() = default;
    ~AudioVoice();
    AudioVoice(AudioVoice&& other) noexcept;
    AudioVoice& operator=(AudioVoice&& other) noexcept;
    AudioVoice(const AudioVoice&) = delete;
    AudioVoice& operator=(const AudioVoice&) = delete;

    bool Valid() const { return mixer != nullptr; }

    // A different clip stops the voice; the same clip leaves it as it is.
    void SetClip(std::shared_ptr<const AudioClip> clip);
    std::shared_ptr<const AudioClip> Clip() const;

    void Play();    // from the start, whatever the state
    void Stop();    // back to the start
    void Pause();   // only while playing
    void Resume();  // only while paused
    // True while playing (not paused). A clip that does not loop stops by itself at its end.
    bool IsPlaying() const;
    bool IsPaused() const;

    // Clamped to 0..1 (not a number: 0). A playing voice glides to it within
    // AudioMixer::VOLUME_GLIDE_SECONDS.
    void SetVolume(float volume);
    float Volume() const;
    // Playback speed by resampling, clamped to 0..MAX_PITCH; 2 plays an octave up in half
    // the time. At 0 (or not a number) the voice holds its position and is silent.
    void SetPitch(float pitch);
    float Pitch() const;
    void SetLoop(bool loop);
    bool Loop() const;
    // Play position in seconds of the clip.
    double Time() const;
    // Slot number, as reported in audio events.
    uint32_t Id() const { return slot; }

private:
    friend class AudioMixer;
    AudioVoice(std::shared_ptr<AudioMixer> owner, uint32_t slotIndex, uint32_t slotGeneration)
        : mixer(std::move(owner)), slot(slotIndex), generation(slotGeneration) {}
    void Release();
    // Runs f on the voice's slot under the mixer's lock; fallback for an empty voice.
    template <typename T, typename F>
    T With(T fallback, F f) const;

    std::shared_ptr<AudioMixer> mixer;
    uint32_t slot = 0;
    uint32_t generation = 0;
};

}  // namespace eng

#pragma once
#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioVoice.h"
#include "engine/core/Component.h"

namespace eng {

// Plays one clip at a time on its object, through the AudioSystem of the object's engine.
// The fields are plain data (templates set them); changes reach the mixer at the next
// operation call or at the end of the frame, whichever comes first.
//
// Play starts from the beginning whatever the state; Pause keeps the position and UnPause
// continues from it; Stop goes back to the start. Switching the component or its object off
// stops the sound; switching it on again plays it from the start when playOnAwake is set.
// A clip that does not loop stops by itself at its end.
class AudioSource : public Component {
    ENG_COMPONENT(AudioSource)
public:
    std::shared_ptr<const AudioClip> clip;  // a different clip stops the sound
    float volume = 1;                       // 0..1
    float pitch = 1;                        // playback speed, 0..AudioVoice::MAX_PITCH; 0 holds silently
    bool loop = false;
    bool playOnAwake = false;  // play as soon as the source is switched on
    bool mute = false;         // silent, but keeps its place in the clip

    void Play();
    void Pause();
    void UnPause();
    void Stop();
    bool IsPlaying() const;  // false while paused
    bool IsPaused() const;
    double Time() const;  // play position in seconds of the clip

    void OnCreate() override;
    void OnEnable() override;
    void OnLateFrame() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    // Gets a voice from the engine's AudioSystem if it has none yet (the system may be added
    // after the source was made); false when there is no system.
    bool Connect(bool toPlay);
    // Hands the fields to the voice, touching the mixer only for what changed.
    void Push();

    AudioVoice voice;
    std::shared_ptr<const AudioClip> pushedClip;
    float pushedVolume = -1;
    float pushedPitch = -1;
    int pushedLoop = -1;
};

}  // namespace eng

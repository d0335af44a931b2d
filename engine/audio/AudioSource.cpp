/*
 * Keeps a mixer voice in step with a component's plain fields. Connect obtains the voice, Push
 * compares the fields with what was last sent and passes on the differences, and Play, Pause,
 * UnPause and Stop push before they act on the voice. OnLateFrame pushes too, so a field changed
 * without any call still arrives.
 */
#include "engine/audio/AudioSource.h"

#include <atomic>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/core/Scene.h"

namespace eng {

ENG_REGISTER_COMPONENT(AudioSource, [](TypeBuilder<AudioSource>& t) {
    t.Field("clip", &AudioSource::clip)
        .Field("volume", &AudioSource::volume, Within{0, 1})
        .Field("pitch", &AudioSource::pitch, Within{-10, 10})
        .Field("loop", &AudioSource::loop)
        .Field("playOnAwake", &AudioSource::playOnAwake)
        .Field("mute", &AudioSource::mute)
        .Op("Play", &AudioSource::Play)
        .Op("Pause", &AudioSource::Pause)
        .Op("UnPause", &AudioSource::UnPause)
        .Op("Stop", &AudioSource::Stop);
});

void AudioSource::OnCreate() {
    // Quiet on failure, because Play and UnPause try again.
    Connect(false);
}

bool AudioSource::Connect(bool toPlay) {
    if (voice.Valid()) return true;
    if (AudioSystem* system = GetScene().GetEngine().FindSystem<AudioSystem>()) {
        voice = system->CreateVoice();
        // Everything is pushed again to the new voice.
        pushedClip = nullptr;
        pushedVolume = pushedPitch = -1;
        // The loop flag is compared as 0 or 1, so -1 matches neither and the next Push sends it.
        pushedLoop = -1;
        return true;
    }
    // Said once per run: a program that forgot its audio system would otherwise be silent
    // with no hint why.
    static std::atomic<bool> told{false};
    // toPlay is tested first, so the quiet attempt in OnCreate does not use up the one message.
    if (toPlay && !told.exchange(true))
        Log::Engine("audio", "no AudioSystem in this engine; audio sources stay silent (first: \"" +
                                 Object().Name() + "\")");
    return false;
}

void AudioSource::OnEnable() {
    if (playOnAwake) Play();
}

void AudioSource::OnLateFrame() {
    Push();
}

void AudioSource::OnDisable() {
    voice.Stop();
}

void AudioSource::OnDestroy() {
    voice = AudioVoice();
}

void AudioSource::Push() {
    if (!voice.Valid()) return;
    // pushedClip shares ownership of the last clip, so a new clip cannot turn up at the same
    // address and pass for the old one.
    if (clip != pushedClip) {
        voice.SetClip(clip);
        pushedClip = clip;
    }
    // Mute is sent as volume 0, which leaves the voice playing and its position moving.
    float audible = mute ? 0.0f : volume;
    if (audible != pushedVolume) {
        voice.SetVolume(audible);
        pushedVolume = audible;
    }
    if (pitch != pushedPitch) {
        voice.SetPitch(pitch);
        pushedPitch = pitch;
    }
    if (static_cast<int>(loop) != pushedLoop) {
        voice.SetLoop(loop);
        pushedLoop = loop;
    }
}

void AudioSource::Play() {
    // Like every switched-off thing, a switched-off source makes no sound.
    if (!IsActiveAndEnabled() || !Connect(true)) return;
    // Must come before voice.Play: a different clip stops the sound, so pushing it afterwards
    // would cut off what was just started.
    Push();
    voice.Play();
}

void AudioSource::Pause() {
    Push();
    voice.Pause();
}

void AudioSource::UnPause() {
    if (!IsActiveAndEnabled() || !Connect(true)) return;
    Push();
    voice.Resume();
}

void AudioSource::Stop() {
    Push();
    voice.Stop();
}

bool AudioSource::IsPlaying() const {
    return voice.IsPlaying();
}
bool AudioSource::IsPaused() const {
    return voice.IsPaused();
}
double AudioSource::Time() const {
    return voice.Time();
}

}  // namespace eng

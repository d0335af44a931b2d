#pragma once
#include <memory>
#include <vector>

#include "engine/audio/AudioEvent.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioOutput.h"

namespace eng {

// Output for headless runs and tests: produces no sound, advances the voices by the time
// step it is given, and records every play, pause, resume and stop with its clip's name.
class NullAudioOutput : public AudioOutput, private AudioEventListener {
public:
    // Oldest events are dropped past this many, so a long run's record stays bounded.
    static constexpr size_t MAX_EVENTS = 4096;

    explicit NullAudioOutput(std::shared_ptr<AudioMixer> mixer);
    ~NullAudioOutput() override;
    NullAudioOutput(const NullAudioOutput&) = delete;
    NullAudioOutput& operator=(const NullAudioOutput&) = delete;

    void Update(double realSeconds) override;
    bool Silent() const override { return true; }

    // Events in the order they happened, stamped with Clock() at the time.
    const std::vector<AudioEvent>& Events() const { return events; }
    void ClearEvents() { events.clear(); }
    // Sum of every time step given to Update.
    double Clock() const { return clock; }

private:
    void OnAudioEvent(AudioEvent event) override;

    std::shared_ptr<AudioMixer> mixer;
    std::vector<AudioEvent> events;
    double clock = 0;
};

}  // namespace eng

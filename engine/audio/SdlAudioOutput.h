#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioOutput.h"

namespace eng {

// Sends the mix to the default sound device, pulled by the device's own thread. With no
// usable device it falls back to the silent "dummy" driver (saying so once on stderr), which
// still pulls the mix in real time; if even that fails, Update moves the voices on instead.
class SdlAudioOutput : public AudioOutput {
public:
    explicit SdlAudioOutput(std::shared_ptr<AudioMixer> mixer);
    ~SdlAudioOutput() override;
    SdlAudioOutput(const SdlAudioOutput&) = delete;
    SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;

    void Update(double realSeconds) override;
    bool Silent() const override;
    // The driver in use ("dummy" when silent), or "" with no device at all.
    const std::string& DriverName() const { return driver; }

private:
    bool OpenDevice();

    std::shared_ptr<AudioMixer> mixer;
    uint32_t device = 0;
    std::string driver;
    bool subsystemStarted = false;  // our reference on the audio subsystem
    bool driverStarted = false;     // we started the dummy driver outside the subsystem
};

}  // namespace eng

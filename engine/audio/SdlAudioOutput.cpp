/*
 * Connects a shared mixer to an SDL audio device. The constructor tries SDL's default driver, then
 * the dummy one, and OpenDevice starts whichever opened; from then on SDL calls PullMix whenever
 * it needs samples. The device number decides who moves the voices on: the callback when it is
 * nonzero, Update when it is 0. The two started flags record what the destructor must shut down.
 */
#include "engine/audio/SdlAudioOutput.h"

#include <cstdio>

#include "engine/core/Log.h"
#include "engine/core/QuietStderr.h"
#include "engine/core/SdlLibrary.h"

namespace eng {

namespace {

constexpr int BUFFER_FRAMES = 512;  // about 12 ms: short enough for button clicks to feel instant

void PullMix(void* user, Uint8* stream, int bytes) {
    // The byte count covers both channels: 512 frames arrive as 4096 bytes, and 4096 / (2 * 4) is
    // 512 again.
    static_cast<AudioMixer*>(user)->Mix(reinterpret_cast<float*>(stream),
                                        static_cast<size_t>(bytes) / (2 * sizeof(float)));
}

}  // namespace

SdlAudioOutput::SdlAudioOutput(std::shared_ptr<AudioMixer> owner) : mixer(std::move(owner)) {
    std::string reason;
    bool opened = false, silent = false;
    std::string silentFailure;
    {
        // Lives only to the end of this block, so it is gone before the messages below are logged.
        QuietStderr quiet;
        subsystemStarted = Sdl().InitSubSystem(SDL_INIT_AUDIO) == 0;
        opened = subsystemStarted && OpenDevice();
        if (!opened) {
            // Read before the fallback is tried, since later SDL calls can replace the error text.
            reason = Sdl().GetError();
            // SDL_AudioInit swaps the driver in place, keeping the subsystem's reference count.
            if (Sdl().AudioInit("dummy") == 0) {
                driverStarted = !subsystemStarted;
                silent = OpenDevice();
            }
            if (!silent) silentFailure = Sdl().GetError();
        }
    }
    if (opened) return;
    if (silent)
        Log::Engine("audio", "no sound device (" + reason + "), running silent");
    else
        Log::Engine("audio", "no sound device (" + reason + ") and no silent driver (" + silentFailure +
                                 "), running without one");
}

bool SdlAudioOutput::OpenDevice() {
    SDL_AudioSpec want{};
    want.freq = AudioClip::SAMPLE_RATE;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = BUFFER_FRAMES;
    want.callback = PullMix;
    // A bare pointer: the mixer member must outlive the open device.
    want.userdata = mixer.get();
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the device wants, so the mix stays as is.
    device = Sdl().OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) return false;
    const char* name = Sdl().GetCurrentAudioDriver();
    driver = name ? name : "";
    // SDL opens a device paused; the callback gets no calls until this one.
    Sdl().PauseAudioDevice(device, 0);
    return true;
}

SdlAudioOutput::~SdlAudioOutput() {
    // Closed first, while the mixer that the callback uses still exists.
    if (device != 0) Sdl().CloseAudioDevice(device);  // joins the device's thread
    if (subsystemStarted)
        Sdl().QuitSubSystem(SDL_INIT_AUDIO);
    else if (driverStarted && Sdl().WasInit(SDL_INIT_AUDIO) == 0)
        Sdl().AudioQuit();
}

void SdlAudioOutput::Update(double realSeconds) {
    if (device == 0) mixer->Advance(realSeconds);
}

bool SdlAudioOutput::Silent() const {
    return device == 0 || driver == "dummy";
}

}  // namespace eng

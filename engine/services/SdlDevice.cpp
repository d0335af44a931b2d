/*
 * Carries out vibration and application requests through SDL and reports them to the trace when
 * one is active. Vibrate looks for a controller only when a request needs it and keeps it open for
 * the next one. The headless flag given at construction holds back the SDL device calls, while
 * Quit reaches the engine in either mode.
 */
#include "engine/services/SdlDevice.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SdlLibrary.h"

namespace eng {

SdlVibration::SdlVibration(bool headless) {
    if (headless) return;
    if (Sdl().InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        Log::Engine("vibration", std::string("no game controller support: ") + Sdl().GetError());
        return;
    }
    // Set only after a successful start, because the destructor pairs it with QuitSubSystem and
    // SDL counts the starts.
    useDevice = true;
}

SdlVibration::~SdlVibration() {
    // The controller has to be closed while its subsystem is still running.
    if (controller) Sdl().GameControllerClose(controller);
    if (useDevice) Sdl().QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool SdlVibration::FindController() {
    if (controller && Sdl().GameControllerGetAttached(controller)) return true;
    // An unplugged controller is closed first, so that the search below can pick up another one or
    // the same one plugged in again.
    if (controller) {
        Sdl().GameControllerClose(controller);
        controller = nullptr;
    }
    Sdl().GameControllerUpdate();
    for (int i = 0; i < Sdl().NumJoysticks() && !controller; ++i)
        if (Sdl().IsGameController(i)) controller = Sdl().GameControllerOpen(i);
    return controller != nullptr;
}

void SdlVibration::Vibrate(int64_t milliseconds) {
    // Clamping before the cast avoids wrapping: -5 becomes 0 and asks for no rumble, and
    // 4294967296 becomes 4294967295 instead of 0. The trace still gets the number as requested.
    const int64_t ms = std::clamp<int64_t>(milliseconds, 0, UINT32_MAX);
    bool rumbled = false;
    if (useDevice && ms > 0 && FindController())
        rumbled = Sdl().GameControllerRumble(controller, 0xC000, 0xFFFF, static_cast<Uint32>(ms)) == 0;
    if (useDevice && !controller && !reportedMissing) {
        reportedMissing = true;
        Log::Device("vibration", "no game controller found; vibration requests are traced only");
    }
    if (Trace::Active()) Trace::Emit("vibrate", {{"ms", milliseconds}, {"rumble", rumbled}});
}

SdlApplication::SdlApplication(Engine& e, bool h) : engine(e), headless(h) {}

void SdlApplication::Quit() {
    if (Trace::Active()) Trace::Emit("app", {{"request", "quit"}});
    engine.Quit();
}

void SdlApplication::OpenLink(std::string_view url) {
    // SDL needs a null-terminated string, which a string_view does not promise.
    const std::string link(url);
    bool opened = false;
    if (!headless) {
        opened = Sdl().OpenURL(link.c_str()) == 0;
        if (!opened) Log::Engine("app", "could not open link " + link + ": " + Sdl().GetError());
    }
    if (Trace::Active()) Trace::Emit("app", {{"request", "open link"}, {"url", link}, {"opened", opened}});
}

void SdlApplication::KeepScreenAwake(bool on) {
    awake = on;
    if (!headless) {
        // The hint covers a video subsystem started later; the call covers one already running.
        Sdl().SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, on ? "0" : "1");
        if (Sdl().WasInit(SDL_INIT_VIDEO)) {
            if (on)
                Sdl().DisableScreenSaver();
            else
                Sdl().EnableScreenSaver();
        }
    }
    if (Trace::Active()) Trace::Emit("app", {{"request", "keep screen awake"}, {"on", on}});
}

}  // namespace eng

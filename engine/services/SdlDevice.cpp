#include "engine/services/SdlDevice.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace eng {

SdlVibration::SdlVibration(bool headless) {
    if (headless) return;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        Log::Engine("vibration", std::string("no game controller support: ") + SDL_GetError());
        return;
    }
    useDevice = true;
}

SdlVibration::~SdlVibration() {
    if (controller) SDL_GameControllerClose(controller);
    if (useDevice) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool SdlVibration::FindController() {
    if (controller && SDL_GameControllerGetAttached(controller)) return true;
    if (controller) {
        SDL_GameControllerClose(controller);
        controller = nullptr;
    }
    SDL_GameControllerUpdate();
    for (int i = 0; i < SDL_NumJoysticks() && !controller; ++i)
        if (SDL_IsGameController(i)) controller = SDL_GameControllerOpen(i);
    return controller != nullptr;
}

void SdlVibration::Vibrate(int64_t milliseconds) {
    const int64_t ms = std::clamp<int64_t>(milliseconds, 0, UINT32_MAX);
    bool rumbled = false;
    if (useDevice && ms > 0 && FindController())
        rumbled = SDL_GameControllerRumble(controller, 0xC000, 0xFFFF, static_cast<Uint32>(ms)) == 0;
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
    const std::string link(url);
    bool opened = false;
    if (!headless) {
        opened = SDL_OpenURL(link.c_str()) == 0;
        if (!opened) Log::Engine("app", "could not open link " + link + ": " + SDL_GetError());
    }
    if (Trace::Active()) Trace::Emit("app", {{"request", "open link"}, {"url", link}, {"opened", opened}});
}

void SdlApplication::KeepScreenAwake(bool on) {
    awake = on;
    if (!headless) {
        // The hint covers a video subsystem started later; the call covers one already running.
        SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, on ? "0" : "1");
        if (SDL_WasInit(SDL_INIT_VIDEO)) {
            if (on)
                SDL_DisableScreenSaver();
            else
                SDL_EnableScreenSaver();
        }
    }
    if (Trace::Active()) Trace::Emit("app", {{"request", "keep screen awake"}, {"on", on}});
}

}  // namespace eng

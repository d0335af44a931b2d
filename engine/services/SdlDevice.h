// Vibration and application services on SDL. Headless they touch no device: every request goes
// to the trace only, so a headless run neither rumbles a controller nor opens a browser.
#pragma once
#include "engine/services/Device.h"

struct _SDL_GameController;  // NOLINT(bugprone-reserved-identifier): SDL's own name for the type

namespace eng {

class Engine;

// A game controller's rumble where SDL finds one; every request is also traced ("vibrate").
class SdlVibration : public Vibration {
public:
    explicit SdlVibration(bool headless);
    ~SdlVibration() override;
    SdlVibration(const SdlVibration&) = delete;
    SdlVibration& operator=(const SdlVibration&) = delete;

    void Vibrate(int64_t milliseconds) override;
    bool HasController() const { return controller != nullptr; }

private:
    bool FindController();

    bool useDevice = false;
    bool reportedMissing = false;
    _SDL_GameController* controller = nullptr;
};

class SdlApplication : public Application {
public:
    // The engine must outlive this object.
    SdlApplication(Engine& engine, bool headless);

    void Quit() override;
    // Through SDL_OpenURL, which starts the system's opener directly, never through a shell.
    void OpenLink(std::string_view url) override;
    void KeepScreenAwake(bool awake) override;
    bool ScreenKeptAwake() const override { return awake; }

private:
    Engine& engine;
    bool headless;
    bool awake = false;
};

}  // namespace eng

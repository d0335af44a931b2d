// Device services the game calls: vibration and the application's own controls.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace eng {

class Vibration {
public:
    virtual ~Vibration() = default;
    virtual void Vibrate(int64_t milliseconds) = 0;
};

class Application {
public:
    virtual ~Application() = default;
    // Ends the frame loop after the current frame.
    virtual void Quit() = 0;
    virtual void OpenLink(std::string_view url) = 0;
    virtual void KeepScreenAwake(bool awake) = 0;
    virtual bool ScreenKeptAwake() const = 0;
};

}  // namespace eng

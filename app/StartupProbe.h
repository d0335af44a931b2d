// Start-up marks for the benchmark driver (--startup-probe): the wall-clock moments the splash
// and then the main menu were first on screen, and the moment the splash let go. Each "shown"
// mark is taken at the start of the following frame, after the frame was presented. Once the
// menu has been shown the probe prints its marks as one JSON line on stderr and asks the engine
// to quit.
#pragma once
#include <cstdint>

#include "engine/core/EngineSystem.h"

namespace kurvo {

class StartupProbe : public eng::EngineSystem {
public:
    void OnInput(eng::Engine& engine) override;
    void OnEndFrame(eng::Engine& engine) override;
    void OnSceneCleared(eng::Engine& engine) override;

private:
    enum class Seen { Nothing, Splash, Menu };
    Seen seenAtEndOfFrame = Seen::Nothing;
    // Nanoseconds since the Unix epoch, the clock the driver reads before it starts the program.
    int64_t splashShown = 0, splashLeft = 0, menuShown = 0;
    bool done = false;
};

}  // namespace kurvo

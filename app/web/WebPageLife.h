// The screen's wake lock on the page: held only while a match or a video plays (the game asks for
// it from the start; in the menus and dialogs a phone may dim as it likes). Also what the page's
// tests read of the interface.
#pragma once
#include "engine/core/EngineSystem.h"

namespace kurvo {

// A video ad covers the game now.
bool VideoShowing(eng::Engine& engine);

class WebPageLife : public eng::EngineSystem {
public:
    // Plugs itself into the engine, which must outlive this object.
    explicit WebPageLife(eng::Engine& engine);
    ~WebPageLife() override;
    WebPageLife(const WebPageLife&) = delete;
    WebPageLife& operator=(const WebPageLife&) = delete;

    void OnEndFrame(eng::Engine& engine) override;

private:
    static constexpr int CHECK_FRAMES = 15;
    eng::Engine& engine;
    bool wakeLock = false;
    int frames = 0;
};

}  // namespace kurvo

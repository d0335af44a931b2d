// What the game does at a phone's moments on the page: coming back to the page in a match opens
// the pause dialog, as phone games do, instead of driving on under a thumb that is not ready; and
// the screen is kept awake only while a match or a video plays (the game asks for it from the
// start; in the menus a phone may dim as it likes).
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

    void OnInput(eng::Engine& engine) override;
    void OnEndFrame(eng::Engine& engine) override;

private:
    static constexpr int CHECK_FRAMES = 15;
    eng::Engine& engine;
    bool wakeLock = false;
    bool returned = false;  // the page was shown again after it was hidden or covered
    int frames = 0;
};

}  // namespace kurvo

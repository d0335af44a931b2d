// The first scene: keeps the screen awake, shows the title for a second, then loads "Game"
// (read behind the splash while it holds).
#pragma once
#include "engine/core/Component.h"
#include "engine/core/Routine.h"

namespace kurvo {

class SplashPanelController : public eng::Component {
    ENG_COMPONENT(SplashPanelController)
public:
    static constexpr float SPLASH_SECONDS = 1.0f;
    void OnStart() override;

private:
    eng::Routine ShowSplash();
    eng::Routine ReadGameScene();
};

}  // namespace kurvo

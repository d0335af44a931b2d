// A smoothed frame-rate display: refreshed at most twice a second, following the frame time
// slowly.
#pragma once
#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace eng::ui {
class Text;
}  // namespace eng::ui

namespace kurvo {

class FramesPerSecond : public eng::Component {
    ENG_COMPONENT(FramesPerSecond)
public:
    static constexpr float REFRESH_INTERVAL = 0.5f;
    static constexpr float SMOOTHING = 0.1f;

    float elapsedTime = 0;
    float deltaTime = 0;
    eng::Ref<eng::ui::Text> fpsText;

    void OnFrame() override;
    // One frame of the display with the frame's scaled time step.
    void Tick(float dt);
};

}  // namespace kurvo

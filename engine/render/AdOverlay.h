// The simulated video ad in a window: while the ads simulator shows an ad, a full-screen
// overlay with its countdown and a close button covers the game, and the pointer and the back
// key go to the overlay instead of the game.
#pragma once
#include <glm/vec2.hpp>

#include "engine/core/Input.h"
#include "engine/render/UiPainter.h"

namespace eng {

class AdsSimulator;
class Engine;

class AdOverlay : public InputSource {
public:
    // Both must outlive the overlay.
    AdOverlay(AdsSimulator& ads, InputSource& inner);

    // What the overlay passes on to the game while no ad is shown.
    void SetInner(InputSource& source) { inner = &source; }

    void Poll(InputState& state) override;
    void Paint(Engine& engine, UiPainter& painter, glm::ivec2 viewport) const;

    // The close button, in pixels from the top-left corner: at least MIN_TOUCH_POINTS wide, as a
    // thumb needs, and inside the safe area.
    static PixelRect CloseButton(glm::vec2 screen, const ScreenInsets& insets = {}, float pixelsPerPoint = 1);
    static constexpr float MIN_TOUCH_POINTS = 48;

private:
    AdsSimulator& ads;
    InputSource* inner;
    InputState innerState;  // the inner source's own view, so its edges stay right while masked
    bool closePressed = false;
};

}  // namespace eng

// Live input from SDL: mouse button 0 or the first finger is the primary pointer; Escape or the
// Android back key is the back key; the left and right arrow keys (A and D), and a game
// controller's d-pad or left stick, hold the left or right half of the screen.
#pragma once
#include <cstdint>
#include <string>

#include "engine/input/Input.h"

union SDL_Event;

namespace eng {

class SdlInput : public InputSource {
public:
    SdlInput();
    ~SdlInput() override;
    SdlInput(const SdlInput&) = delete;
    SdlInput& operator=(const SdlInput&) = delete;

    // Feed every SDL event of the frame here, before the engine polls.
    void HandleEvent(const SDL_Event& e);
    // Window size in screen coordinates and drawable pixels: pointer positions are reported in
    // drawable pixels, so they match what is drawn on high-DPI screens.
    void SetScreen(int windowWidth, int windowHeight, int pixelWidth, int pixelHeight);

    // While a text field has focus the platform's text entry is open and letter keys type
    // instead of steering.
    void SetTextEntry(bool on);
    bool TextEntry() const { return textInputOn; }

    void Poll(InputState& state) override;

    // Fraction of the half-screen's width from the screen's edge where a steering key holds.
    static constexpr float KEY_HOLD_X = 0.25f;

private:
    enum class Side { None, Left, Right };
    Side KeySide() const;
    Vec2 ToPixels(float windowX, float windowY) const;

    // Pointer from mouse or finger.
    bool pointerDown = false;
    bool pressLatched = false;  // went down since the last poll
    Vec2 pointerPixels{0};      // origin top-left, y down
    int64_t fingerId = -1;      // the finger that owns the pointer, -1 none
    bool pointerFromMouse = false;

    // Steering keys and the controller, newest wins when both sides are held.
    bool leftKey = false, rightKey = false;
    bool padLeft = false, padRight = false;
    float stickX = 0.0f;
    Side lastSide = Side::None;

    bool back = false;
    bool backspace = false;
    bool enter = false;
    std::string text;
    bool textInputOn = false;

    int windowW = 1280, windowH = 720;
    int pixelW = 1280, pixelH = 720;
    void* controller = nullptr;  // SDL_GameController*
    bool ownsControllerSubsystem = false;
};

}  // namespace eng

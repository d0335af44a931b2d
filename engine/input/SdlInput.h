// Live input from SDL: the mouse's left button and every finger are pointers, and the primary
// pointer is the one pressed most recently of those still down, so that two thumbs steer the way
// they are held (left down, right down, left up: the right half stays held); Escape or the
// Android back key is the back key; the left and right arrow keys (A and D), and a game
// controller's d-pad or left stick, hold the left or right half of the screen.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Input.h"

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
    // The edges a notch or the system's bars cover, in drawable pixels (none on a desktop).
    void SetSafeInsets(const ScreenInsets& insets) { safeInsets = insets; }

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
    // The events of each device, as HandleEvent sorts them.
    void HandleMouse(const SDL_Event& e);
    void HandleFinger(const SDL_Event& e);
    void HandleKey(const SDL_Event& e);
    void HandleController(const SDL_Event& e);

    // Every finger down, and the mouse's left button, oldest press first: the last one is the
    // primary pointer.
    struct Contact {
        int64_t id;
        Vec2 pixels;  // origin top-left, y down
    };
    static constexpr int64_t MOUSE_ID = INT64_MIN;
    void Press(int64_t id, Vec2 at);
    void Move(int64_t id, Vec2 at);
    void Release(int64_t id);
    std::vector<Contact> contacts;
    bool pressLatched = false;  // went down since the last poll
    Vec2 latchedPixels{0};      // where, for a press let go again before the poll
    Vec2 lastPixels{0};         // where the primary pointer was last, kept once every one is up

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
    ScreenInsets safeInsets;
    void* controller = nullptr;  // SDL_GameController*
    bool ownsControllerSubsystem = false;
};

}  // namespace eng

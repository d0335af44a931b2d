// What the game reads of the player's input each frame, and the sources that fill it.
// Pointer positions are in screen pixels with the origin at the bottom-left corner, y up.
#pragma once
#include <functional>
#include <string>
#include <utility>

#include "engine/core/Math.h"

namespace eng {

// The screen's edges that a notch, rounded corners or a system bar cover, in pixels.
struct ScreenInsets {
    float left = 0, right = 0, top = 0, bottom = 0;
};

struct InputState {
    bool pointerHeld = false;
    bool pointerPressed = false;   // went down this frame
    bool pointerReleased = false;  // went up this frame
    Vec2 pointerPosition{0};
    bool backPressed = false;    // the back key went down this frame
    std::string textEntered;     // UTF-8 typed this frame
    bool textEditEnded = false;  // Enter pressed while typing
    bool backspacePressed = false;
    int screenWidth = 1280;
    int screenHeight = 720;
    // The interface keeps the controls it anchors to an edge inside these; the world still fills
    // the whole screen.
    ScreenInsets safeInsets;
    float pixelsPerPoint = 1;  // screen pixels per point of the windowing layer; on the web, per CSS pixel
};

class InputSource {
public:
    virtual ~InputSource() = default;
    // Fills the state for the coming frame; edge flags are relative to the previous frame.
    virtual void Poll(InputState& state) = 0;
};

// Input written by tests, bots and replays. The next poll takes what was set since the last.
class ScriptedInput : public InputSource {
public:
    void SetPointer(bool held, Vec2 position) {
        wantHeld = held;
        wantPosition = position;
    }
    void ReleasePointer() { wantHeld = false; }
    void PressBack() { back = true; }
    void Type(const std::string& utf8) { text += utf8; }
    void EndTextEdit() { endEdit = true; }
    void PressBackspace() { backspace = true; }
    void SetScreenSize(int w, int h) {
        width = w;
        height = h;
    }
    void SetSafeInsets(ScreenInsets insets) { safe = insets; }
    bool Held() const { return wantHeld; }
    Vec2 Position() const { return wantPosition; }
    // Called at the start of every poll; bots and replays drive the input from here.
    std::function<void(ScriptedInput&)> beforePoll;

    void Poll(InputState& s) override {
        if (beforePoll) beforePoll(*this);
        s.pointerPressed = wantHeld && !s.pointerHeld;
        s.pointerReleased = !wantHeld && s.pointerHeld;
        s.pointerHeld = wantHeld;
        s.pointerPosition = wantPosition;
        s.backPressed = std::exchange(back, false);
        s.textEntered = std::exchange(text, {});
        s.textEditEnded = std::exchange(endEdit, false);
        s.backspacePressed = std::exchange(backspace, false);
        s.screenWidth = width;
        s.screenHeight = height;
        s.safeInsets = safe;
    }

private:
    bool wantHeld = false;
    Vec2 wantPosition{0};
    bool back = false;
    bool endEdit = false;
    bool backspace = false;
    std::string text;
    int width = 1280;
    int height = 720;
    ScreenInsets safe;
};

}  // namespace eng

/*
 * Turns SDL events into one InputState per frame. HandleEvent sorts events by device: mouse and
 * fingers edit the contact list, keys and the controller set steering flags, and Poll merges both
 * into a single pointer, where a real contact wins over steering. Positions are converted to
 * pixels as events arrive, so SetScreen has to come before them. Poll needs the same InputState
 * each frame, because it finds presses and releases by comparing with the previous pointerHeld,
 * and it uses up the latched press, the typed text and the one-shot keys.
 */
#include "engine/input/SdlInput.h"

#include <cmath>

#include "engine/core/SdlLibrary.h"

namespace eng {

namespace {
// A stick pushed past this fraction of its travel steers like a held key.
constexpr float STICK_THRESHOLD = 0.5f;
}  // namespace

SdlInput::SdlInput() {
    contacts.reserve(10);  // a hand's worth, so that presses do not allocate during play
    // Controllers are optional: without the subsystem the keyboard and pointer still work.
    if (Sdl().WasInit(SDL_INIT_GAMECONTROLLER) == 0)
        ownsControllerSubsystem = Sdl().InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    // Stops at the first controller that opens; later ones are left alone.
    for (int i = 0; i < Sdl().NumJoysticks() && !controller; ++i)
        if (Sdl().IsGameController(i)) controller = Sdl().GameControllerOpen(i);
}

SdlInput::~SdlInput() {
    // The controller is closed while its subsystem still runs, and the subsystem is quit only if
    // this object started it.
    if (controller) Sdl().GameControllerClose(static_cast<SDL_GameController*>(controller));
    if (ownsControllerSubsystem) Sdl().QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void SdlInput::SetScreen(int windowWidth, int windowHeight, int pixelWidth, int pixelHeight) {
    // Sizes of zero or less fall back to 1, or to the window's size for pixels, so the divisions
    // in ToPixels and Poll never meet a zero.
    windowW = windowWidth > 0 ? windowWidth : 1;
    windowH = windowHeight > 0 ? windowHeight : 1;
    pixelW = pixelWidth > 0 ? pixelWidth : windowW;
    pixelH = pixelHeight > 0 ? pixelHeight : windowH;
}

Vec2 SdlInput::ToPixels(float windowX, float windowY) const {
    // In a window 1280 wide with 2560 pixels, x = 100 becomes 200.
    return {windowX * static_cast<float>(pixelW) / static_cast<float>(windowW),
            windowY * static_cast<float>(pixelH) / static_cast<float>(windowH)};
}

void SdlInput::Press(int64_t id, Vec2 at) {
    // Dropping an older contact with the same id keeps ids unique and puts this press last, which
    // makes it the primary pointer.
    Release(id);
    contacts.push_back({id, at});
    pressLatched = true;
    latchedPixels = lastPixels = at;
}

void SdlInput::Move(int64_t id, Vec2 at) {
    for (Contact& c : contacts)
        if (c.id == id) c.pixels = at;
    // Only the primary pointer's motion counts here; another finger moving must not drag the
    // reported position.
    if (!contacts.empty() && contacts.back().id == id) lastPixels = at;
}

void SdlInput::Release(int64_t id) {
    std::erase_if(contacts, [id](const Contact& c) { return c.id == id; });
    // The primary role falls back to the newest contact still down. When none is left, lastPixels
    // stays, so the release is reported where the pointer was last.
    if (!contacts.empty()) lastPixels = contacts.back().pixels;
}

void SdlInput::HandleEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEMOTION:
            HandleMouse(e);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            HandleFinger(e);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            HandleKey(e);
            break;
        case SDL_TEXTINPUT:
            if (textInputOn) text += e.text.text;
            break;
        case SDL_CONTROLLERDEVICEADDED:
        case SDL_CONTROLLERDEVICEREMOVED:
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
        case SDL_CONTROLLERAXISMOTION:
            HandleController(e);
            break;
        default:
            break;
    }
}

void SdlInput::HandleMouse(const SDL_Event& e) {
    // Touches also arrive as synthetic mouse events; the finger events handle those.
    if (e.type == SDL_MOUSEMOTION) {
        if (e.motion.which == SDL_TOUCH_MOUSEID) return;
        const Vec2 at = ToPixels(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
        // While a finger is down, an unpressed mouse changes nothing: Move finds no contact with
        // its id.
        if (contacts.empty()) lastPixels = at;  // a mouse that hovers with nothing down still points
        Move(MOUSE_ID, at);
        return;
    }
    if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return;
    if (e.type == SDL_MOUSEBUTTONDOWN)
        Press(MOUSE_ID, ToPixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
    else
        Release(MOUSE_ID);
}

void SdlInput::HandleFinger(const SDL_Event& e) {
    const auto id = static_cast<int64_t>(e.tfinger.fingerId);
    // SDL gives finger positions as fractions of the window, so they scale by the pixel size
    // directly: 0.5 of 2560 is 1280.
    const Vec2 at{e.tfinger.x * static_cast<float>(pixelW), e.tfinger.y * static_cast<float>(pixelH)};
    if (e.type == SDL_FINGERDOWN)
        Press(id, at);
    else if (e.type == SDL_FINGERMOTION)
        Move(id, at);
    else
        Release(id);
}

void SdlInput::HandleKey(const SDL_Event& e) {
    const bool down = e.type == SDL_KEYDOWN;
    const SDL_Keycode key = e.key.keysym.sym;
    if (key == SDLK_LEFT || (key == SDLK_a && !textInputOn)) {
        leftKey = down;
        if (down) lastSide = Side::Left;
    } else if (key == SDLK_RIGHT || (key == SDLK_d && !textInputOn)) {
        rightKey = down;
        if (down) lastSide = Side::Right;
    }
    // Steering is handled above this line because it needs key releases too; the keys below count
    // once per physical press, not on auto-repeat.
    if (!down || e.key.repeat) return;
    if (key == SDLK_ESCAPE || key == SDLK_AC_BACK) back = true;
    if (key == SDLK_BACKSPACE) backspace = true;
    if (key == SDLK_RETURN || key == SDLK_KP_ENTER) enter = true;
}

void SdlInput::HandleController(const SDL_Event& e) {
    auto* const open = static_cast<SDL_GameController*>(controller);
    switch (e.type) {
        case SDL_CONTROLLERDEVICEADDED:
            // For an added device, which is a device index, as the open call takes; for a removed
            // one it is an instance id, hence the lookup in the next case.
            if (!controller) controller = Sdl().GameControllerOpen(e.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            if (open && Sdl().JoystickInstanceID(Sdl().GameControllerGetJoystick(open)) == e.cdevice.which) {
                Sdl().GameControllerClose(open);
                controller = nullptr;
                // Cleared so that a direction held while the controller is unplugged does not go
                // on steering.
                padLeft = padRight = false;
                stickX = 0.0f;
            }
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
            if (e.cbutton.button == SDL_CONTROLLER_BUTTON_DPAD_LEFT) {
                padLeft = down;
                if (down) lastSide = Side::Left;
            } else if (e.cbutton.button == SDL_CONTROLLER_BUTTON_DPAD_RIGHT) {
                padRight = down;
                if (down) lastSide = Side::Right;
            }
            break;
        }
        default:  // the left stick's axis
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) {
                const float before = stickX;
                stickX = static_cast<float>(e.caxis.value) / 32767.0f;
                // Only crossing the threshold makes this the newest side, so jitter of a stick
                // already held over does not override a later key. A value of 16384 gives just
                // over 0.5 and counts; 16383 does not.
                if (stickX <= -STICK_THRESHOLD && before > -STICK_THRESHOLD) lastSide = Side::Left;
                if (stickX >= STICK_THRESHOLD && before < STICK_THRESHOLD) lastSide = Side::Right;
            }
            break;
    }
}

SdlInput::Side SdlInput::KeySide() const {
    const bool left = leftKey || padLeft || stickX <= -STICK_THRESHOLD;
    const bool right = rightKey || padRight || stickX >= STICK_THRESHOLD;
    // Holding left and then adding right gives right; letting go of right gives left again.
    if (left && right) return lastSide;
    if (left) return Side::Left;
    if (right) return Side::Right;
    return Side::None;
}

void SdlInput::SetTextEntry(bool on) {
    // Repeating the current state must not restart text input or clear held keys.
    if (on == textInputOn) return;
    textInputOn = on;
    if (on) {
        Sdl().StartTextInput();
        // Letters now type; a held A or D must not keep steering.
        leftKey = rightKey = false;
    } else {
        Sdl().StopTextInput();
    }
}

void SdlInput::Poll(InputState& s) {
    // A press and release inside one frame still shows as one frame held, then released.
    const bool pointerHeld = !contacts.empty() || pressLatched;
    const Side side = KeySide();
    bool held = false;
    // Takes the newest contact, else a press already let go since the last poll, else the last
    // known place.
    Vec2 topDown = !contacts.empty() ? contacts.back().pixels : pressLatched ? latchedPixels : lastPixels;
    if (pointerHeld) {
        held = true;
    } else if (side != Side::None) {
        held = true;
        // Aims at the middle of a half: with 1280 by 720 pixels, left holds at (320, 360) and
        // right at (960, 360).
        const float x = side == Side::Left ? KEY_HOLD_X : 1.0f - KEY_HOLD_X;
        topDown = {x * static_cast<float>(pixelW), 0.5f * static_cast<float>(pixelH)};
    }
    // Both edges are worked out before pointerHeld is overwritten, as they read the previous
    // frame's value.
    s.pointerPressed = held && !s.pointerHeld;
    s.pointerReleased = !held && s.pointerHeld;
    s.pointerHeld = held;
    // Flips y to count up from the bottom: 100 from the top of 720 becomes 620.
    s.pointerPosition = {topDown.x, static_cast<float>(pixelH) - topDown.y};
    pressLatched = false;
    s.backPressed = std::exchange(back, false);
    s.textEntered = std::exchange(text, {});
    s.textEditEnded = std::exchange(enter, false);
    s.backspacePressed = std::exchange(backspace, false);
    s.screenWidth = pixelW;
    s.screenHeight = pixelH;
    s.safeInsets = safeInsets;
    s.pixelsPerPoint = static_cast<float>(pixelW) / static_cast<float>(windowW);
}

}  // namespace eng

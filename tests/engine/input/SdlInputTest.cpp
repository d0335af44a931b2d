#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "engine/input/SdlInput.h"

namespace {

enum class Half { None, Left, Right };

struct Step {
    bool down;  // a finger goes down (or, false, up)
    int finger;
    float x;    // where, as a fraction of the screen's width
    Half held;  // the half the game reads as held after the step
};

SDL_Event Finger(bool down, int finger, float x) {
    SDL_Event e{};
    e.type = down ? SDL_FINGERDOWN : SDL_FINGERUP;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = finger;
    e.tfinger.x = x;
    e.tfinger.y = 0.6f;
    return e;
}

Half HeldHalf(const eng::InputState& s) {
    if (!s.pointerHeld) return Half::None;
    return s.pointerPosition.x < static_cast<float>(s.screenWidth) / 2 ? Half::Left : Half::Right;
}

}  // namespace

// The half held is that of the finger pressed last among those still down; when it lifts, that of
// the one pressed before it; with none down, nothing is held.
TEST(SdlInputFingers, TheNewestFingerStillDownSteers) {
    constexpr float L = 0.2f, R = 0.8f;
    struct Case {
        std::string name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"roll left to right",
         {{true, 1, L, Half::Left},
          {true, 2, R, Half::Right},
          {false, 1, L, Half::Right},
          {false, 2, R, Half::None}}},
        {"roll right to left",
         {{true, 1, R, Half::Right},
          {true, 2, L, Half::Left},
          {false, 1, R, Half::Left},
          {false, 2, L, Half::None}}},
        {"both held, the newer lifts first",
         {{true, 1, L, Half::Left},
          {true, 2, R, Half::Right},
          {false, 2, R, Half::Left},
          {false, 1, L, Half::None}}},
        {"three fingers",
         {{true, 1, L, Half::Left},
          {true, 2, R, Half::Right},
          {true, 3, L, Half::Left},
          {false, 3, L, Half::Right},
          {false, 1, L, Half::Right},
          {false, 2, R, Half::None}}},
        {"a lift of a finger never pressed changes nothing",
         {{true, 1, R, Half::Right}, {false, 7, L, Half::Right}, {false, 1, R, Half::None}}},
    };
    for (const Case& c : cases) {
        eng::SdlInput input;
        input.SetScreen(800, 400, 1600, 800);
        eng::InputState state;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            input.HandleEvent(Finger(s.down, s.finger, s.x));
            input.Poll(state);
            EXPECT_EQ(HeldHalf(state), s.held) << c.name << ", step " << i + 1;
        }
    }
}

// A finger moving across the middle carries the steering with it only while it is the newest.
TEST(SdlInputFingers, OnlyTheNewestFingersMovesSteer) {
    eng::SdlInput input;
    input.SetScreen(800, 400, 800, 400);
    eng::InputState state;
    input.HandleEvent(Finger(true, 1, 0.2f));
    input.HandleEvent(Finger(true, 2, 0.3f));
    SDL_Event move = Finger(true, 1, 0.9f);
    move.type = SDL_FINGERMOTION;
    input.HandleEvent(move);  // the older finger slides to the right half
    input.Poll(state);
    EXPECT_EQ(HeldHalf(state), Half::Left);
    input.HandleEvent(Finger(false, 2, 0.3f));
    input.Poll(state);
    EXPECT_EQ(HeldHalf(state), Half::Right);  // where the older finger is now
    EXPECT_FALSE(state.pointerPressed);       // one hold all along, never a fresh press
    input.HandleEvent(Finger(false, 1, 0.9f));
    input.Poll(state);
    EXPECT_TRUE(state.pointerReleased);
}

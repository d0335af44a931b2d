/*
 * Sits between an input source and the game and, while the ads simulator shows an ad, keeps the
 * input for itself and paints the ad over the game. Poll reads the inner source, tests the close
 * button, blanks what the game must not see and tells the simulator to close. Paint draws from the
 * simulator's current state and changes nothing in the overlay. Both place the button through
 * CloseButton, so the drawn and the pressed spot follow one rule.
 */
#include "engine/render/AdOverlay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/Engine.h"
#include "engine/services/AdsSimulator.h"

namespace eng {

AdOverlay::AdOverlay(AdsSimulator& a, InputSource& i) : ads(a), inner(&i) {}

PixelRect AdOverlay::CloseButton(glm::vec2 screen, const ScreenInsets& insets, float pixelsPerPoint) {
    // The larger of the touch minimum and 9% of the height: a 1080-pixel screen gives 97.2 at 1
    // pixel per point, but 48 * 3 = 144 at 3.
    const float size = std::max(MIN_TOUCH_POINTS * std::max(pixelsPerPoint, 1.0f), screen.y * 0.09f);
    const float margin = screen.y * 0.03f;
    return {screen.x - std::max(insets.right, 0.0f) - margin - size, std::max(insets.top, 0.0f) + margin,
            size, size};
}

void AdOverlay::Poll(InputState& state) {
    inner->Poll(innerState);
    state = innerState;
    if (!ads.CurrentOverlay().showing) {
        // Forgets a half-finished click once the ad is gone, so that it cannot carry over into the
        // next ad.
        closePressed = false;
        return;
    }
    const glm::vec2 screen{static_cast<float>(state.screenWidth), static_cast<float>(state.screenHeight)};
    // The pointer's y counts up from the bottom, the button's down from the top: on a 1080-pixel
    // screen, 1000 becomes 80.
    const glm::vec2 at{state.pointerPosition.x, screen.y - state.pointerPosition.y};
    const bool over = CloseButton(screen, state.safeInsets, state.pixelsPerPoint).Contains(at);
    // A click must start and end on the button; a press that slides onto it from elsewhere closes
    // nothing.
    if (state.pointerPressed) closePressed = over;
    // Like a phone's video screen, the back key leaves the ad early.
    const bool close = (state.pointerReleased && closePressed && over) || state.backPressed;
    // Cleared only after `close` is worked out, which still needs it.
    if (state.pointerReleased) closePressed = false;
    // The game underneath sees nothing of what the viewer does with the ad.
    state.pointerHeld = state.pointerPressed = state.pointerReleased = false;
    state.backPressed = false;
    state.textEntered.clear();
    state.textEditEnded = state.backspacePressed = false;
    if (close) ads.Close();
}

void AdOverlay::Paint(Engine& engine, UiPainter& p, glm::ivec2 viewport) const {
    const AdsSimulator::Overlay o = ads.CurrentOverlay();
    if (!o.showing) return;
    const float w = static_cast<float>(viewport.x), h = static_cast<float>(viewport.y);
    const float s = h / 1080.0f;
    p.FillRect({0, 0, w, h}, {0.04f, 0.04f, 0.07f, 1.0f});
    // The "video": slow colour bands sliding across, on unscaled time since the game is paused.
    const float t = static_cast<float>(engine.clock.unscaledTime);
    const PixelRect video{w * 0.12f, h * 0.16f, w * 0.76f, h * 0.6f};
    p.PushClip(video);
    constexpr int BANDS = 8;
    for (int i = 0; i < BANDS + 1; ++i) {
        // The 9 bands wrap over 9/8 of the video's width and are shifted one band left, so one
        // that leaves on the right comes back from beyond the left edge. At t = 0, band 0 starts
        // at -1/8 of the width and band 8 at 7/8.
        const float x =
            video.x +
            std::fmod(static_cast<float>(i) * video.w / BANDS + t * 80.0f * s, video.w + video.w / BANDS) -
            video.w / BANDS;
        const float hue = std::fmod(static_cast<float>(i) * 0.13f + t * 0.05f, 1.0f);
        p.FillRect(
            {x, video.y, video.w / BANDS + 1, video.h},
            {0.35f + 0.4f * hue, 0.3f + 0.3f * (1 - hue), 0.55f + 0.35f * std::sin(hue * 6.28f) * 0.5f, 1});
    }
    p.PopClip();
    const glm::vec2 c = video.Center();
    p.FillCircle(c, 90 * s, {0, 0, 0, 0.45f});
    p.FillTriangle({c.x - 30 * s, c.y - 45 * s}, {c.x - 30 * s, c.y + 45 * s}, {c.x + 50 * s, c.y},
                   {1, 1, 1, 0.9f});

    PaintTextStyle title;
    title.font = p.Fonts().bold.get();
    title.size = 56 * s;
    title.align = PaintHAlign::Center;
    title.valign = PaintVAlign::Middle;
    const bool rewarded = o.kind == AdsSimulator::AdKind::RewardedVideo;
    p.DrawText(rewarded ? "Rewarded video" : "Advertisement", {0, h * 0.04f, w, 80 * s}, title);
    char line[64];
    // Rounded up, so 0.2 seconds left still reads 1, and 0 appears only when the time is up.
    const int left = static_cast<int>(std::ceil(std::max(0.0, o.secondsLeft)));
    if (rewarded)
        std::snprintf(line, sizeof line, o.rewardEarned ? "Reward earned" : "Reward in %d s", left);
    else
        std::snprintf(line, sizeof line, left > 0 ? "Closes in %d s" : "You can close the ad", left);
    PaintTextStyle body = title;
    body.font = p.Fonts().regular.get();
    body.size = 44 * s;
    p.DrawText(line, {0, h * 0.8f, w, 80 * s}, body);

    const PixelRect x = CloseButton({w, h}, engine.input.safeInsets, engine.input.pixelsPerPoint);
    p.FillCircle(x.Center(), x.w * 0.5f, {1, 1, 1, 0.92f});
    PaintTextStyle cross = title;
    cross.size = x.h * 0.7f;
    cross.color = {0.1f, 0.1f, 0.15f, 1};
    cross.outline = 0;
    cross.shadowColor.a = 0;
    p.DrawText("\u00D7", x, cross);
}

}  // namespace eng

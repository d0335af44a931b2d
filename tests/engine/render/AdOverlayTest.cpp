#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "engine/render/AdOverlay.h"
#include "engine/services/AdsSimulator.h"
#include "tests/support/Recorder.h"

namespace {

// A windowed viewer: only the overlay's close button ends the video.
eng::AdsSimulator::Settings PlayerViewer() {
    eng::AdsSimulator::Settings s;
    s.viewer = eng::AdsSimulator::Viewer::Player;
    s.latencySeconds = 0.0;
    s.headless = false;
    return s;
}

TEST(AdOverlayTest, ShownAdTakesThePointerAndBackAndClosesOnItsButtonOrTheBackKey) {
    test::EngineFixture f;
    eng::AdsSimulator ads(f.engine, PlayerViewer());
    f.engine.AddSystem(ads);
    eng::AdOverlay overlay(ads, f.input);
    f.engine.SetInputSource(&overlay);
    ads.Initialize("app");
    ads.RewardedVideo().LoadAd(eng::AdRequest(), "unit");
    // The load answers from a worker thread.
    for (int i = 0; i < 500 && !ads.RewardedVideo().IsLoaded(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        f.Frames(1);
    }
    ASSERT_TRUE(ads.RewardedVideo().IsLoaded());

    // Before the ad the game sees the pointer as it is.
    f.input.SetPointer(true, {100, 100});
    f.Frames(1);
    EXPECT_TRUE(f.engine.input.pointerPressed);
    f.input.ReleasePointer();
    f.Frames(1);

    ads.RewardedVideo().Show();
    f.Frames(2);
    ASSERT_TRUE(ads.CurrentOverlay().showing);
    const eng::PixelRect close = eng::AdOverlay::CloseButton({1280, 720});
    const eng::Vec2 onClose{close.Center().x, 720 - close.Center().y};  // the pointer counts y up

    // Presses elsewhere reach nothing and do not close the ad.
    f.input.SetPointer(true, {640, 360});
    f.Frames(1);
    EXPECT_FALSE(f.engine.input.pointerHeld);
    EXPECT_FALSE(f.engine.input.pointerPressed);
    EXPECT_FALSE(f.engine.input.backPressed);
    // Dragged onto the button and let go there: a press that began elsewhere is no click.
    f.input.SetPointer(true, onClose);
    f.Frames(1);
    f.input.ReleasePointer();
    f.Frames(2);
    EXPECT_TRUE(ads.CurrentOverlay().showing);

    f.input.SetPointer(true, onClose);
    f.Frames(1);
    EXPECT_TRUE(ads.CurrentOverlay().showing);  // closes on release, like a button
    f.input.ReleasePointer();
    f.Frames(2);
    EXPECT_FALSE(ads.CurrentOverlay().showing);

    // Afterwards the game has its pointer back, with a fresh press edge.
    f.input.SetPointer(true, {100, 100});
    f.Frames(1);
    EXPECT_TRUE(f.engine.input.pointerPressed);
    f.input.ReleasePointer();
    f.Frames(1);

    // The back key closes the next ad early, and the game never sees that key press.
    ads.RewardedVideo().LoadAd(eng::AdRequest(), "unit");
    for (int i = 0; i < 500 && !ads.RewardedVideo().IsLoaded(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        f.Frames(1);
    }
    ads.RewardedVideo().Show();
    f.Frames(2);
    ASSERT_TRUE(ads.CurrentOverlay().showing);
    f.input.PressBack();
    f.Frames(1);
    EXPECT_FALSE(f.engine.input.backPressed);
    f.Frames(2);
    EXPECT_FALSE(ads.CurrentOverlay().showing);
    f.engine.RemoveSystem(ads);
}

}  // namespace

// On a phone the close button is a thumb's size in the screen's own points, whatever the pixel
// ratio, and keeps clear of the notch and the bars.
TEST(AdOverlayTest, CloseButtonIsThumbSizedInsideTheSafeArea) {
    struct Case {
        glm::vec2 screen;
        eng::ScreenInsets insets;
        float pixelsPerPoint;
    };
    const Case cases[] = {
        {{1280, 720}, {}, 1},                  // a desktop window
        {{1688, 780}, {}, 2},                  // a phone held sideways, drawn at twice its points
        {{1688, 780}, {0, 94, 0, 42}, 2},      // ... with its notch on the right
        {{2532, 1170}, {141, 141, 0, 63}, 3},  // a notched phone drawn at its full ratio
    };
    for (const Case& c : cases) {
        const eng::PixelRect r = eng::AdOverlay::CloseButton(c.screen, c.insets, c.pixelsPerPoint);
        const std::string what = std::to_string(c.screen.x) + " at " + std::to_string(c.pixelsPerPoint);
        EXPECT_GE(std::min(r.w, r.h), 44 * c.pixelsPerPoint) << what;
        EXPECT_GE(r.x, c.insets.left) << what;
        EXPECT_LE(r.x + r.w, c.screen.x - c.insets.right) << what;
        EXPECT_GE(r.y, c.insets.top) << what;
        EXPECT_LE(r.y + r.h, c.screen.y - c.insets.bottom) << what;
    }
}

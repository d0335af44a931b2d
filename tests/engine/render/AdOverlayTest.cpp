#include <gtest/gtest.h>

#include <chrono>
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

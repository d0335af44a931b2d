/*
 * Runs the black flash panel through its fade and checks when it goes away and in what state.
 * ScreenController switches the panel on, frames move the fade along, and the tests read the
 * result off the Image: alpha for the fade, raycastTarget for the touch blocking. Nothing here
 * switches the panel off, because it has to do that itself.
 */
#include "game/screens/BlackFlashPanelController.h"

#include <gtest/gtest.h>

#include "engine/assets/AssetLibrary.h"
#include "engine/assets/Template.h"
#include "engine/render/LegacyAnimation.h"
#include "engine/ui/Image.h"
#include "game/screens/ScreenController.h"
#include "tests/support/GameFixture.h"

namespace {

// The shipped flash panel under the panel switcher.
struct FlashRig : test::GameFixture {
    eng::AssetLibrary library;
    kurvo::ScreenController* screens = nullptr;
    eng::GameObject* flash = nullptr;

    FlashRig() {
        screens = &scene().CreateObject("Screens").AddComponent<kurvo::ScreenController>();
        flash = eng::Instantiate("@screens/BlackFlash", {0, 0, 0}, eng::Quat(1, 0, 0, 0));
        screens->blackFlashPanel = flash;
    }
    eng::ui::Image& image() { return *flash->GetComponent<eng::ui::Image>(); }
};

TEST(BlackFlash, FadesOutCatchingTouchesThenSwitchesItselfOffOpaqueAgain) {
    FlashRig rig;
    ASSERT_NE(rig.flash, nullptr);
    EXPECT_FALSE(rig.flash->activeSelf());
    rig.screens->ActivateBlackFlashPanel(true);
    EXPECT_TRUE(rig.image().raycastTarget);
    rig.Frames(6);
    EXPECT_TRUE(rig.flash->activeSelf());
    EXPECT_LT(rig.image().color.a, 1.0f);
    EXPECT_GT(rig.image().color.a, 0.0f);
    rig.Frames(60);
    EXPECT_FALSE(rig.flash->activeSelf());
    EXPECT_FALSE(rig.image().raycastTarget);
    // Alpha must be back at exactly 1, or the next flash would start out transparent.
    EXPECT_EQ(rig.image().color.a, 1.0f);
}

TEST(BlackFlash, SwitchingOnWhileFadingGoesOnAndEndsOnce) {
    FlashRig rig;
    rig.screens->ActivateBlackFlashPanel(true);
    rig.Frames(10);
    const float alpha = rig.image().color.a;
    rig.screens->ActivateBlackFlashPanel(true);
    EXPECT_EQ(rig.image().color.a, alpha);
    // The fade ends at its usual time, counted from the first switch.
    rig.Frames(18);
    // That makes 10 + 18 = 28 frames since the first switch but 18 since the second, so a longer
    // fade that had started over would still be showing.
    EXPECT_FALSE(rig.flash->activeSelf());
}

}  // namespace

#include "game/presentation/MultipleResolutionSupport.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/ui/Canvas.h"
#include "tests/support/Recorder.h"

namespace {

using kurvo::MultipleResolutionSupport;

struct AspectCase {
    int width;
    int height;
    const char* matches;  // the one test that holds, or "" for none
    float match;          // the scaler's match value afterwards; the editor's value is 0.5
};

class AspectRatio : public testing::TestWithParam<AspectCase> {};

TEST_P(AspectRatio, PicksTheScalerMatch) {
    const AspectCase& c = GetParam();
    test::EngineFixture f;
    f.input.SetScreenSize(c.width, c.height);
    f.Frames(1);
    eng::GameObject& canvas = f.scene().CreateObject("Canvas");
    eng::ui::CanvasScaler& scaler = canvas.AddComponent<eng::ui::CanvasScaler>();
    scaler.matchWidthOrHeight = 0.5f;
    // Made the way a template makes it: the reference is set before the component is created.
    f.scene().BeginConstruction();
    eng::GameObject& support = f.scene().CreateObject("Resolution", &canvas.GetTransform());
    auto& resolution = support.AddComponent<MultipleResolutionSupport>();
    resolution.screenScaler = scaler;
    f.scene().EndConstruction({&support});

    EXPECT_FLOAT_EQ(scaler.matchWidthOrHeight, c.match);
    const std::string m = c.matches;
    EXPECT_EQ(resolution.IsIPad(), m == "IsIPad");
    EXPECT_EQ(resolution.Is16To10AspectRatio(), m == "Is16To10AspectRatio");
    EXPECT_EQ(resolution.Is16To9AspectRatio(), m == "Is16To9AspectRatio");
    EXPECT_EQ(resolution.IsIPhoneX(), m == "IsIPhoneX");
    EXPECT_EQ(resolution.IsIPhoneXPlus(), m == "IsIPhoneXPlus");
    EXPECT_EQ(resolution.IsSamsungGalaxy(), m == "IsSamsungGalaxy");
}

INSTANTIATE_TEST_SUITE_P(
    Screens, AspectRatio,
    testing::Values(
        AspectCase{2048, 1536, "IsIPad", 0.8f}, AspectCase{1024, 768, "IsIPad", 0.8f},
        AspectCase{1920, 1200, "Is16To10AspectRatio", 1.0f}, AspectCase{800, 480, "Is16To9AspectRatio", 1.0f},
        AspectCase{2436, 1125, "IsIPhoneX", 1.0f}, AspectCase{2688, 1242, "IsIPhoneXPlus", 1.0f},
        AspectCase{2960, 1440, "IsSamsungGalaxy", 1.0f}, AspectCase{2220, 1080, "IsSamsungGalaxy", 1.0f},
        // 1.78 and 1.5 are no listed ratio: the editor's value stays.
        AspectCase{1920, 1080, "", 0.5f}, AspectCase{1280, 720, "", 0.5f}, AspectCase{2160, 1440, "", 0.5f},
        // Portrait screens match nothing.
        AspectCase{1536, 2048, "", 0.5f}, AspectCase{1440, 2960, "", 0.5f}, AspectCase{0, 0, "", 0.5f}));

TEST(AspectRatio, RoundsToTwoDecimalsHalfToEven) {
    // 1.125 is exact in binary: 112.5 hundredths round to the even 112.
    EXPECT_TRUE(MultipleResolutionSupport::RatioMatches(1125, 1000, 1.12f));
    EXPECT_FALSE(MultipleResolutionSupport::RatioMatches(1125, 1000, 1.13f));
    // 1.375 -> 137.5 rounds to the even 138.
    EXPECT_TRUE(MultipleResolutionSupport::RatioMatches(1375, 1000, 1.38f));
}

}  // namespace

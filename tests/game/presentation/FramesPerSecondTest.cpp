#include "game/presentation/FramesPerSecond.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/ui/Text.h"
#include "tests/support/Recorder.h"

namespace {

struct FpsRig {
    test::EngineFixture f;
    eng::ui::Text* text = nullptr;
    kurvo::FramesPerSecond* fps = nullptr;
    FpsRig() {
        eng::GameObject& o = f.scene().CreateObject("Fps");
        text = &o.AddComponent<eng::ui::Text>();
        fps = &o.AddComponent<kurvo::FramesPerSecond>();
        fps->fpsText = text;
    }
    // The values shown over `seconds` of steady frames, one per change of the display.
    std::vector<int> Run(double seconds, float dt) {
        std::vector<int> shown;
        std::string last = text->text();
        const int frames = static_cast<int>(std::lround(seconds / dt));
        for (int i = 0; i < frames; ++i) {
            f.Frames(1, dt);
            if (text->text() != last) {
                last = text->text();
                shown.push_back(std::stoi(last));
            }
        }
        return shown;
    }
};

TEST(FramesPerSecond, StartsFarAboveTheRateAndSettlesOnIt) {
    FpsRig rig;
    const std::vector<int> shown = rig.Run(30.0, 1.0f / 60.0f);
    ASSERT_GE(shown.size(), 10u);
    // The smoothed frame time starts at 0: the first refresh shows about ten times the rate.
    EXPECT_NEAR(shown.front(), 600, 1);
    for (size_t i = 1; i < shown.size(); ++i) EXPECT_LE(shown[i], shown[i - 1]) << i;
    EXPECT_GT(shown[4], 100);  // still far off after two seconds
    EXPECT_GE(shown.back(), 60);
    EXPECT_LE(shown.back(), 61);
}

TEST(FramesPerSecond, RefreshesAtMostTwiceASecondAndStandsStillWhenFrozen) {
    FpsRig rig;
    EXPECT_EQ(rig.Run(2.1, 1.0f / 100.0f).size(), 4u);
    rig.f.engine.clock.timeScale = 0;
    EXPECT_TRUE(rig.Run(2.0, 1.0f / 100.0f).empty());
}

}  // namespace

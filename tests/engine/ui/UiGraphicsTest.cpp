/*
 * Checks that a text reports its changes to a hook, and that an image and a text turn their
 * settings into usable values. The hook is set on the Text class rather than on one object, so it
 * has to be cleared within the test that sets it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "tests/engine/ui/UiFixture.h"

using eng::Vec2;

TEST(UiGraphics, EveryTextChangeReachesTheHookWithThePath) {
    test::UiFixture f;
    std::vector<std::string> seen;
    eng::ui::Text::SetChangeHook(
        [&](const std::string& path, const std::string& text) { seen.push_back(path + "=" + text); });
    auto& hud = f.Node("HUD");
    auto& kills = f.Node("Kills", &hud).AddComponent<eng::ui::Text>();
    kills.SetText("Kill:0");
    kills.SetText("Kill:0");  // unchanged: not a change
    kills.SetText("Kill:1");
    kills.SetText("Ключ 🚗");
    // The hook holds seen by reference, so it must go before seen does; the text still changes
    // afterwards but is no longer recorded.
    eng::ui::Text::SetChangeHook({});
    kills.SetText("Kill:2");
    EXPECT_EQ(seen, (std::vector<std::string>{"Canvas/HUD/Kills=Kill:0", "Canvas/HUD/Kills=Kill:1",
                                              "Canvas/HUD/Kills=Ключ 🚗"}));
    EXPECT_EQ(kills.text(), "Kill:2");
}

TEST(UiGraphics, FillAmountIsClampedAndAlignmentSplitsIntoBothAxes) {
    test::UiFixture f;
    auto& image = f.Node("Countdown").AddComponent<eng::ui::Image>();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float in, out;
    };
    // NaN compares false with both bounds and can slip through a plain clamp, so it is expected to
    // become 0.
    for (Case c : {Case{0.4f, 0.4f}, Case{-0.2f, 0.0f}, Case{1.5f, 1.0f}, Case{nan, 0.0f}}) {
        image.SetFillAmount(c.in);
        EXPECT_FLOAT_EQ(image.fillAmount(), c.out) << c.in;
    }
    auto& text = f.Node("Label").AddComponent<eng::ui::Text>();
    using eng::ui::TextAnchor;
    struct Align {
        TextAnchor anchor;
        eng::ui::TextAlignH h;
        eng::ui::TextAlignV v;
    };
    // Each horizontal and each vertical value occurs once, so mixed-up axes would show.
    for (Align a :
         {Align{TextAnchor::UpperLeft, eng::ui::TextAlignH::Left, eng::ui::TextAlignV::Upper},
          Align{TextAnchor::MiddleRight, eng::ui::TextAlignH::Right, eng::ui::TextAlignV::Middle},
          Align{TextAnchor::LowerCenter, eng::ui::TextAlignH::Center, eng::ui::TextAlignV::Lower}}) {
        text.alignment = a.anchor;
        EXPECT_EQ(text.AlignH(), a.h) << static_cast<int>(a.anchor);
        EXPECT_EQ(text.AlignV(), a.v) << static_cast<int>(a.anchor);
    }
}

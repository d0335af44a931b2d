#include <gtest/gtest.h>

#include "tests/engine/ui/UiFixture.h"

using eng::Vec2;

namespace {

void ExpectRect(const eng::ui::ScreenRect& r, Vec2 min, Vec2 size, const std::string& what) {
    EXPECT_NEAR(r.min.x, min.x, 0.01f) << what;
    EXPECT_NEAR(r.min.y, min.y, 0.01f) << what;
    EXPECT_NEAR(r.size.x, size.x, 0.01f) << what;
    EXPECT_NEAR(r.size.y, size.y, 0.01f) << what;
}

}  // namespace

TEST(CanvasLayout, AnchorSetUpsFollowEveryScreenAndMatchValue) {
    // Scale factors against the 1920x1080 reference, worked out by hand:
    // 2^((1-m) log2(w/1920) + m log2(h/1080)).
    struct Screen {
        int w, h;
        float match;
        float scale;
    };
    const Screen screens[] = {
        {1280, 720, 0.0f, 0.666667f},  {1280, 720, 0.8f, 0.666667f},  {1280, 720, 1.0f, 0.666667f},
        {2048, 1536, 0.0f, 1.066667f}, {2048, 1536, 0.8f, 1.342702f}, {2048, 1536, 1.0f, 1.422222f},
        {2960, 1440, 0.0f, 1.541667f}, {2960, 1440, 0.8f, 1.372616f}, {2960, 1440, 1.0f, 1.333333f},
    };
    for (const Screen& s : screens) {
        test::UiFixture f(s.w, s.h);
        f.scaler->matchWidthOrHeight = s.match;
        std::string what =
            std::to_string(s.w) + "x" + std::to_string(s.h) + " match " + std::to_string(s.match);
        ASSERT_NEAR(f.canvas->ScaleFactor(), s.scale, 1e-5f) << what;
        const float k = s.scale;
        const Vec2 screen(static_cast<float>(s.w), static_cast<float>(s.h));

        // A 400x120 box pinned to the centre.
        auto& centred = f.Node("Centred", nullptr, Vec2(0.5f), Vec2(0), Vec2(400, 120));
        ExpectRect(centred.GetComponent<eng::ui::RectTransform>()->GetScreenRect(),
                   screen * 0.5f - Vec2(200, 60) * k, Vec2(400, 120) * k, what + " centred");

        // Stretched over the whole canvas, 20 units in from every edge.
        auto& panel = f.scene().CreateObject("Panel", &f.canvas->GetTransform());
        auto& pr = panel.AddComponent<eng::ui::RectTransform>();
        pr.anchorMin = Vec2(0);
        pr.anchorMax = Vec2(1);
        pr.SetOffsets(Vec2(20), Vec2(-20));
        ExpectRect(pr.GetScreenRect(), Vec2(20 * k), screen - Vec2(40 * k), what + " stretched");

        // A 100x100 box in the top-right corner, its own corner 30 units in.
        auto& corner = f.Node("Corner", nullptr, Vec2(1), Vec2(-30), Vec2(100));
        corner.GetComponent<eng::ui::RectTransform>()->pivot = Vec2(1);
        ExpectRect(corner.GetComponent<eng::ui::RectTransform>()->GetScreenRect(), screen - Vec2(130 * k),
                   Vec2(100 * k), what + " corner");

        // A bar along the bottom edge, 150 high, lifted 40 units; full width.
        auto& bar = f.scene().CreateObject("Bar", &f.canvas->GetTransform());
        auto& br = bar.AddComponent<eng::ui::RectTransform>();
        br.anchorMin = Vec2(0, 0);
        br.anchorMax = Vec2(1, 0);
        br.pivot = Vec2(0.5f, 0);
        br.anchoredPosition = Vec2(0, 40);
        br.sizeDelta = Vec2(0, 150);
        ExpectRect(br.GetScreenRect(), Vec2(0, 40 * k), Vec2(screen.x, 150 * k), what + " bar");

        // A child in the lower-left corner of the centred box, relative to the box.
        auto& inner = f.Node("Inner", &centred, Vec2(0), Vec2(35), Vec2(50));
        ExpectRect(inner.GetComponent<eng::ui::RectTransform>()->GetScreenRect(),
                   screen * 0.5f - Vec2(200, 60) * k + Vec2(10 * k), Vec2(50 * k), what + " nested");
    }
}

TEST(CanvasLayout, ScreenResizeAppliesOnTheNextFrameAndScaleIsAboutThePivot) {
    test::UiFixture f(1280, 720);
    f.scaler->matchWidthOrHeight = 1;
    auto& box = f.Node("Box", nullptr, Vec2(0), Vec2(100), Vec2(100));
    auto* rect = box.GetComponent<eng::ui::RectTransform>();
    // 720/1080: the box centre at (100, 100) canvas units lands at 66.7 px.
    EXPECT_NEAR(rect->GetScreenRect().center().x, 66.667f, 0.01f);

    f.input.SetScreenSize(2960, 1440);  // the device rotated or the window was resized
    f.Frames(1);
    EXPECT_NEAR(rect->GetScreenRect().center().x, 133.333f, 0.01f);

    // A pop-in animation scales the transform: the rect shrinks about its pivot, and a child
    // shrinks with it toward that same point.
    auto& child = f.Node("Child", &box, Vec2(1), Vec2(0), Vec2(20));
    box.GetTransform().SetLocalScale(eng::Vec3(0.5f, 0.5f, 1));
    eng::ui::ScreenRect r = rect->GetScreenRect();
    EXPECT_NEAR(r.center().x, 133.333f, 0.01f);
    EXPECT_NEAR(r.size.x, 66.667f, 0.01f);
    // The child's centre sat 50 units right of the box centre; now 25 units, at 4/3 px per unit.
    EXPECT_NEAR(child.GetComponent<eng::ui::RectTransform>()->GetScreenRect().center().x,
                133.333f + 25 * 4.0f / 3.0f, 0.01f);
}

// A notched screen: controls anchored to an edge move in by that edge's inset (and the scaler fits
// the layout between the insets), backgrounds that stretch across still cover the whole screen,
// and the world's view of the screen keeps its full size.
TEST(CanvasLayout, EdgeControlsStayInsideTheSafeAreaAndBackgroundsFillTheScreen) {
    test::UiFixture f(1688, 780);
    f.scaler->referenceResolution = Vec2(1688, 780);
    const eng::ScreenInsets insets{94, 60, 0, 42};  // left, right, top, bottom: a notch at the left
    f.engine.input.safeInsets = insets;
    const Vec2 screen(1688, 780);
    const Vec2 safeMin(insets.left, insets.bottom), safeMax = screen - Vec2(insets.right, insets.top);
    // Scaled so that the reference size fits the safe area's width.
    const float k = (screen.x - insets.left - insets.right) / screen.x;
    ASSERT_NEAR(f.canvas->ScaleFactor(), k, 1e-5f);

    auto rectOf = [](eng::GameObject& o) {
        return o.GetComponent<eng::ui::RectTransform>()->GetScreenRect();
    };
    auto& pause = f.Node("Pause", nullptr, Vec2(0, 1), Vec2(0), Vec2(100));  // the top-left corner
    pause.GetComponent<eng::ui::RectTransform>()->pivot = Vec2(0, 1);
    ExpectRect(rectOf(pause), Vec2(insets.left, screen.y - 100 * k), Vec2(100 * k), "top-left corner");
    auto& right = f.Node("Right", nullptr, Vec2(1, 0.5f), Vec2(-50, 0), Vec2(100));  // the right edge
    EXPECT_NEAR(rectOf(right).max().x, safeMax.x, 0.01f) << "right edge";
    auto& centred = f.Node("Centred", nullptr, Vec2(0.5f), Vec2(0), Vec2(200));
    EXPECT_NEAR(rectOf(centred).center().x, (safeMin.x + safeMax.x) / 2, 0.01f) << "centred in the safe area";

    // A full-screen panel covers the notch; its own edge controls keep clear of it, down the tree.
    auto& panel = f.scene().CreateObject("Panel", &f.canvas->GetTransform());
    panel.AddComponent<eng::ui::RectTransform>().SetStretch();
    ExpectRect(rectOf(panel), Vec2(0), screen, "full-screen panel");
    auto& bar = f.scene().CreateObject("Bar", &panel.GetTransform());
    auto& br = bar.AddComponent<eng::ui::RectTransform>();
    br.anchorMin = Vec2(0, 0);
    br.anchorMax = Vec2(1, 0);
    br.pivot = Vec2(0.5f, 0);
    br.sizeDelta = Vec2(0, 150);
    ExpectRect(rectOf(bar), Vec2(0, insets.bottom), Vec2(screen.x, 150 * k), "a bar across the bottom");
    auto& button = f.Node("Button", &bar, Vec2(0, 0.5f), Vec2(60, 0), Vec2(120, 100));
    EXPECT_NEAR(rectOf(button).min.x, insets.left, 0.01f) << "a button at the bar's left end";

    // The world is drawn on the whole screen, notch and all.
    const Vec2 world = eng::ui::ScreenSizeOf(f.scene());
    EXPECT_EQ(world, screen);
}

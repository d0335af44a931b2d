#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/Camera.h"
#include "engine/render/CameraView.h"
#include "tests/support/Recorder.h"

namespace {

// A camera at the origin looking along +z: +x is to the right of the screen, +y up.
TEST(CameraViewTest, WorldToScreenIsLeftHandedAndDropsPointsBehind) {
    eng::CameraView v;
    v.fovY = 90.0f;
    const glm::vec2 screen{200.0f, 100.0f};
    struct Case {
        glm::vec3 world;
        glm::vec2 pixel;
    } cases[] = {
        {{0, 0, 10}, {100, 50}},   // centre
        {{10, 0, 10}, {150, 50}},  // right edge at half the width's reach (aspect 2)
        {{0, 10, 10}, {100, 0}},   // top edge: y down on screen
        {{0, -5, 10}, {100, 75}},
    };
    for (const Case& c : cases) {
        const auto p = eng::WorldToScreen(v, screen, c.world);
        ASSERT_TRUE(p.has_value());
        EXPECT_NEAR(p->x, c.pixel.x, 1e-3f) << c.world.x << "," << c.world.y;
        EXPECT_NEAR(p->y, c.pixel.y, 1e-3f) << c.world.x << "," << c.world.y;
        EXPECT_NEAR(p->z, 10.0f, 1e-4f);
    }
    EXPECT_FALSE(eng::WorldToScreen(v, screen, {0, 0, -1}).has_value());

    // Looking at a point puts it in the middle of the screen, also from above.
    v.position = {3, 12, -10};
    v.LookAt({0, 0, 0});
    const auto centre = eng::WorldToScreen(v, screen, {0, 0, 0});
    ASSERT_TRUE(centre.has_value());
    EXPECT_NEAR(centre->x, 100.0f, 1e-3f);
    EXPECT_NEAR(centre->y, 50.0f, 1e-3f);
    // From above and behind, the world's +x still lies to the right.
    EXPECT_GT(eng::WorldToScreen(v, screen, {1, 0, 0})->x, 100.0f);
}

// A window narrower than the camera's least aspect sees as much across as at that aspect, so a tall
// window still shows the whole width of the scene; a wider one is left alone.
TEST(CameraViewTest, NarrowViewKeepsTheWidthOfItsLeastAspect) {
    eng::CameraView v;
    v.fovY = 60.0f;
    v.minAspect = 16.0f / 9.0f;
    const glm::vec3 rightEdge{std::tan(glm::radians(30.0f)) * 16.0f / 9.0f * 10.0f, 0, 10};
    struct Case {
        glm::vec2 screen;
        float atRightEdge;  // share of the width at which the 16:9 view's right edge lands
    } cases[] = {{{1920, 1080}, 1.0f}, {{720, 1280}, 1.0f}, {{1024, 768}, 1.0f}, {{2520, 1080}, 0.881f}};
    for (const Case& c : cases) {
        const auto p = eng::WorldToScreen(v, c.screen, rightEdge);
        ASSERT_TRUE(p.has_value());
        EXPECT_NEAR(p->x / c.screen.x, c.atRightEdge, 1e-3f) << c.screen.x << "x" << c.screen.y;
    }
}

TEST(CameraTest, MainPrefersTheTaggedEnabledCamera) {
    test::EngineFixture f;
    EXPECT_EQ(eng::Camera::Main(), nullptr);
    auto& a = f.scene().CreateObject("A");
    auto* ca = &a.AddComponent<eng::Camera>();
    auto& b = f.scene().CreateObject("B");
    auto* cb = &b.AddComponent<eng::Camera>();
    EXPECT_EQ(eng::Camera::Main(), ca);
    b.SetTag("MainCamera");
    EXPECT_EQ(eng::Camera::Main(), cb);
    b.SetActive(false);
    EXPECT_EQ(eng::Camera::Main(), ca);
    f.scene().Destroy(a);
    f.Frames(1);
    EXPECT_EQ(eng::Camera::Main(), nullptr);
    b.SetActive(true);
    EXPECT_EQ(eng::Camera::Main(), cb);
}

TEST(CameraTest, ViewFollowsTheObjectAndClampsBrokenLens) {
    test::EngineFixture f;
    auto& o = f.scene().CreateObject("Cam");
    auto* cam = &o.AddComponent<eng::Camera>();
    o.GetTransform().SetPosition({1, 2, 3});
    o.GetTransform().SetEulerAngles({0, 90, 0});
    cam->fieldOfView = 0.0f;
    cam->nearClipPlane = -1.0f;
    cam->farClipPlane = 0.0f;
    const eng::CameraView v = cam->View();
    EXPECT_NEAR(v.Forward().x, 1.0f, 1e-5f);  // yaw +90 turns +z toward +x
    EXPECT_EQ(v.position, glm::vec3(1, 2, 3));
    EXPECT_GT(v.fovY, 0.0f);
    EXPECT_GT(v.nearPlane, 0.0f);
    EXPECT_GT(v.farPlane, v.nearPlane);
    EXPECT_TRUE(std::isfinite(v.Projection(16.0f / 9.0f)[0][0]));
}

}  // namespace

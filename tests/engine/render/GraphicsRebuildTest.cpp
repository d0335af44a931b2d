// Making the graphics again after a lost context: the renderer and the interface painter hold
// names of GL objects that a new context does not have; rebuilt from what they keep, the same
// frame comes out pixel for pixel.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Engine.h"
#include "engine/render/Bitmap.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTestScene.h"
#include "engine/render/Window.h"
#include "tests/support/OffscreenGl.h"

namespace {

// Pixels that differ at all, out of the picture.
long Differing(const eng::Bitmap& a, const eng::Bitmap& b) {
    long n = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (a.At(x, y) != b.At(x, y)) ++n;
    return n;
}

TEST(GraphicsRebuild, AFrameAfterANewContextAndARebuildIsTheSameFrame) {
    std::string error;
    auto window = test::OffscreenWindow(320, 180, error);
    if (!window) GTEST_SKIP() << "no offscreen GL context here: " << error;
    auto render = eng::RenderSystem::Create(*window, error);
    ASSERT_TRUE(render) << error;
    eng::Engine engine;
    engine.headless = false;
    engine.AddSystem(*render);
    eng::BuildRenderTestScene(engine, *render);
    const glm::ivec2 size = window->DrawableSize();
    // A few frames in, then one that stands still: the frame to draw again.
    for (int i = 0; i < 3; ++i) engine.Frame(1.0f / 60.0f);
    engine.Frame(0.0f);
    const eng::Bitmap before = render->Renderer().ReadPixels(size);
    ASSERT_EQ(before.width, 320);

    ASSERT_TRUE(window->RenewContext(error)) << error;
    // Without the rebuild, the old names draw nothing in the new context.
    engine.Frame(0.0f);
    const eng::Bitmap stale = render->Renderer().ReadPixels(size);
    EXPECT_GT(Differing(before, stale), before.width * before.height / 10)
        << "the new context drew the frame without a rebuild: the test shows nothing";

    ASSERT_TRUE(render->RebuildGraphics(true, error)) << error;
    engine.Frame(0.0f);
    const eng::Bitmap after = render->Renderer().ReadPixels(size);
    EXPECT_EQ(Differing(before, after), 0) << "the rebuilt frame differs";

    // A rebuild in a context that still holds the old objects deletes them first and draws the same.
    ASSERT_TRUE(render->RebuildGraphics(false, error)) << error;
    engine.Frame(0.0f);
    EXPECT_EQ(Differing(before, render->Renderer().ReadPixels(size)), 0);
    engine.RemoveSystem(*render);
}

}  // namespace

// Making the graphics again after a lost context: the renderer and the interface painter hold
// names of GL objects that a new context does not have; rebuilt from what they keep, the same
// frame comes out pixel for pixel.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "engine/core/Engine.h"
#include "engine/render/Bitmap.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTestScene.h"
#include "engine/render/Window.h"

namespace {

// Pixels that differ at all, out of the picture.
long Differing(const eng::Bitmap& a, const eng::Bitmap& b) {
    long n = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (a.At(x, y) != b.At(x, y)) ++n;
    return n;
}

// Keeps the GL driver's libraries loaded to the end of the process. The driver keeps some memory
// until it is unloaded, which happens when the last context goes: unloaded before the leak check
// at exit, its blocks would show as leaks of an unnamed module; loaded, they are named, and the
// asan preset's third-party suppressions know them.
void KeepGlDriverLoaded() {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        const size_t at = line.find('/');
        if (at == std::string::npos) continue;
        const std::string path = line.substr(at);
        if (path.find("/dri/") != std::string::npos || path.find("libEGL_mesa") != std::string::npos ||
            path.find("libglapi") != std::string::npos)
            dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    }
}

TEST(GraphicsRebuild, AFrameAfterANewContextAndARebuildIsTheSameFrame) {
    // Mesa through EGL with no display: the same renderer, no X server needed.
    setenv("LP_NUM_THREADS", "2", 0);
    eng::WindowOptions options;
    options.width = 320;
    options.height = 180;
    options.hidden = true;
    options.videoDriver = "offscreen";
    std::string error;
    auto window = eng::Window::Create(options, error);
    if (!window) GTEST_SKIP() << "no offscreen GL context here: " << error;
    KeepGlDriverLoaded();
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

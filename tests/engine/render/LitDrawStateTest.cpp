// What a mesh's draw sets must stay in the vertex stage: a software rasteriser stores the fragment
// stage's whole state (about 30 KB in llvmpipe) again for every draw that changes one of that
// stage's uniforms, hundreds of times a frame, and holds them all until the frame is drawn.
#include <gtest/gtest.h>

#include <string>

#include "engine/render/GlRenderer.h"
#include "engine/render/RenderSystem.h"
#include "tests/support/OffscreenGl.h"

namespace {

TEST(LitDrawState, NoUniformSetPerDrawIsReadByAFragmentStage) {
    std::string error;
    auto window = test::OffscreenWindow(64, 64, error);
    if (!window) GTEST_SKIP() << "no offscreen GL context here: " << error;
    auto render = eng::RenderSystem::Create(*window, error);
    ASSERT_TRUE(render) << error;
    const auto read = render->Renderer().DrawUniformsReadPerPixel();
    if (!read) GTEST_SKIP() << "this context cannot tell which stage reads a uniform";
    std::string names;
    for (const std::string& name : *read) names += " " + name;
    EXPECT_TRUE(read->empty()) << "read per pixel:" << names;
}

}  // namespace

// Draws the scene and the interface once per rendered frame: gathers a RenderFrame from the
// main camera, the sun and every registered extractor, hands it to the GL renderer, then runs
// the interface painters in order over it.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/EngineSystem.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/RenderFrame.h"
#include "engine/render/SceneExtractor.h"
#include "engine/render/UiPainter.h"
#include "engine/ui/Font.h"

namespace eng {

class Window;

class RenderSystem : public EngineSystem {
public:
    // Adds draw items for one frame; `alpha` is how far the clock is between the last physics step
    // and the next (0..1), for interpolating body poses.
    using Extractor = std::function<void(Engine&, RenderFrame&, GlRenderer&, float alpha)>;
    // Draws interface on top of the 3D frame, in drawable pixels.
    using Painter = std::function<void(Engine&, UiPainter&, glm::ivec2 viewport)>;

    // Needs the window's GL context current; fails with a one-line reason (shader, missing font).
    static std::unique_ptr<RenderSystem> Create(Window& window, std::string& error);
    ~RenderSystem() override;

    // Extractors and painters run in the order of their `order` value, then of adding.
    void AddExtractor(Extractor extractor, int order = 0);
    void AddPainter(Painter painter, int order = 0);

    void OnRender(Engine& engine, float alpha) override;

    // Makes every GL object of the renderer and the interface painter again in the current
    // context (after a lost one: `contextLost`, the old ones are only let go).
    bool RebuildGraphics(bool contextLost, std::string& error) {
        return renderer->Rebuild(contextLost, error) && painter->Rebuild(contextLost, error);
    }

    GlRenderer& Renderer() { return *renderer; }
    UiPainter& Painter2D() { return *painter; }
    const FontSet& Fonts() const { return fonts; }
    // The frame drawn last, for tests and tools.
    const RenderFrame& LastFrame() const { return frame; }
    int64_t FramesDrawn() const { return framesDrawn; }

    // Where the last frame's time went, in milliseconds; measured only while TimeParts(true)
    // (the renderer then waits for the GPU after each part, so frames get slower).
    struct PartTimes {
        GlRenderer::PassTime gather;     // extractors: scene to draw lists
        GlRenderer::PassTime interface;  // labels and painters
    };
    void TimeParts(bool on);
    const PartTimes& LastPartTimes() const { return partTimes; }

private:
    RenderSystem() = default;
    void FillView(RenderFrame& f, glm::ivec2 viewport) const;

    Window* window = nullptr;
    FontSet fonts;
    std::unique_ptr<GlRenderer> renderer;
    std::unique_ptr<UiPainter> painter;
    RenderFrame frame;
    SceneExtractor sceneExtractor;
    std::vector<std::pair<int, Extractor>> extractors;
    std::vector<std::pair<int, Painter>> painters;
    int64_t framesDrawn = 0;
    bool timeParts = false;
    PartTimes partTimes;
};

}  // namespace eng

/*
 * Draws each frame in two layers, the 3D scene and then the interface. Create sets up fonts,
 * renderer and painter and registers the built-in extractor and painter; others can be added with
 * an order number. OnRender clears the reused frame, fills in camera and light, runs the
 * extractors, renders, and then runs the painters on top.
 */
#include "engine/render/RenderSystem.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/UiPainterWidgets.h"
#include "engine/render/Window.h"

namespace eng {

namespace {
glm::vec3 Rgb(const Color& c) {
    return {c.r, c.g, c.b};
}
}  // namespace

RenderSystem::~RenderSystem() = default;

// On any failure returns nullptr with the reason left to the step that failed, and the half-built
// system is destroyed. Fonts come first because the painter is created from them.
std::unique_ptr<RenderSystem> RenderSystem::Create(Window& window, std::string& error) {
    std::unique_ptr<RenderSystem> rs(new RenderSystem());
    rs->window = &window;
    auto fonts = FontSet::LoadDefault(error);
    if (!fonts) return nullptr;
    rs->fonts = std::move(*fonts);
    rs->renderer = GlRenderer::Create(error);
    if (!rs->renderer) return nullptr;
    rs->painter = UiPainter::Create(rs->fonts, error);
    if (!rs->painter) return nullptr;
    // The extractor is stored inside the system it points to, so the raw pointer lasts as long as
    // the callback does.
    RenderSystem* self = rs.get();
    rs->AddExtractor([self](Engine& e, RenderFrame& f, GlRenderer& gl, float alpha) {
        self->sceneExtractor.Extract(
            e, f, [&gl](const MeshData& m, MeshId into) { return gl.ReplaceMesh(into, m); }, alpha);
    });
    rs->AddPainter(PaintInterface);
    return rs;
}

// Lower orders run first. upper_bound inserts after equal ones, so extractors of the same order
// run in the order they were added.
void RenderSystem::AddExtractor(Extractor extractor, int order) {
    const auto at = std::upper_bound(extractors.begin(), extractors.end(), order,
                                     [](int o, const auto& e) { return o < e.first; });
    extractors.insert(at, {order, std::move(extractor)});
}

void RenderSystem::AddPainter(Painter p, int order) {
    const auto at = std::upper_bound(painters.begin(), painters.end(), order,
                                     [](int o, const auto& e) { return o < e.first; });
    painters.insert(at, {order, std::move(p)});
}

void RenderSystem::FillView(RenderFrame& f, glm::ivec2 viewport) const {
    (void)viewport;
    // Starting from defaults each frame keeps an earlier camera's or light's settings from
    // lingering once it is gone.
    f.environment = Environment{};
    f.drawScene = false;
    if (const Camera* cam = Camera::Main()) {
        f.drawScene = true;
        f.camera = cam->View();
        Environment& env = f.environment;
        env.background = Rgb(cam->backgroundColor);
        env.drawSky = cam->drawSky;
        env.skyTop = Rgb(cam->skyTopColor);
        env.skyHorizon = Rgb(cam->skyHorizonColor);
        env.fogColor = cam->fog ? Rgb(cam->fogColor) : env.skyHorizon;
        // Without fog, both distances are pushed far beyond any scene, with the end still past the
        // start.
        env.fogStart = cam->fog ? cam->fogStartDistance : 1e30f;
        // Keeps the end past the start: start 40 with end 30 gives 40.01.
        env.fogEnd = cam->fog ? std::max(cam->fogEndDistance, cam->fogStartDistance + 0.01f) : 2e30f;
    }
    if (const Light* sun = Light::Sun()) {
        Environment& env = f.environment;
        env.sunDirection = sun->Direction();
        // A negative intensity counts as 0.
        env.sunColor = Rgb(sun->color) * std::max(sun->intensity, 0.0f);
        env.ambientSky = Rgb(sun->ambientSkyColor);
        env.ambientGround = Rgb(sun->ambientGroundColor);
        env.shadowStrength = std::clamp(sun->shadowStrength, 0.0f, 1.0f);
    }
}

void RenderSystem::TimeParts(bool on) {
    timeParts = on;
    renderer->TimePasses(on);
}

void RenderSystem::OnRender(Engine& engine, float alpha) {
    using Time = GlRenderer::PassTime;
    const glm::ivec2 viewport = window->DrawableSize();
    frame.Clear();
    FillView(frame, viewport);
    if (frame.drawScene) {
        const Time gatherStart = timeParts ? Time::Now() : Time{};
        for (auto& [order, extract] : extractors) extract(engine, frame, *renderer, alpha);
        if (timeParts) partTimes.gather = Time::Now().Since(gatherStart);
        renderer->Render(frame, viewport);
    } else {
        // With no main camera the extractors are skipped and the screen is cleared to black, but
        // the painters below still run.
        renderer->Clear(glm::vec4(0.0f, 0.0f, 0.0f, 1.0f), viewport);
    }
    const Time interfaceStart = timeParts ? Time::Now() : Time{};
    painter->Begin(viewport);
    // World labels go first, so the interface painters draw over them.
    if (frame.drawScene && !frame.labels.empty()) painter->DrawWorldLabels(frame.camera, frame.labels, {});
    for (auto& [order, paint] : painters) paint(engine, *painter, viewport);
    painter->End();
    if (timeParts) {
        // Finish runs before the clock is read, so its time counts towards the interface.
        renderer->Finish();
        partTimes.interface = Time::Now().Since(interfaceStart);
    }
    ++framesDrawn;
}

}  // namespace eng

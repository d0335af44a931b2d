/*
 * Keeps the list of enabled canvases and works out how canvas units map to screen pixels. A canvas
 * joins the list in OnEnable and leaves it in OnDisable or its destructor; a newcomer goes to the
 * end, so SortDrawOrder must run again before the list is read as draw order. RootLayout takes its
 * scale from the CanvasScaler on the same object, which reads the engine's current screen size and
 * insets at each call, and hands it to ScreenLayout.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"

namespace eng::ui {

std::vector<Canvas*>& Canvas::Enabled() {
    static std::vector<Canvas*> canvases;
    return canvases;
}

// The list holds plain pointers, so a canvas destroyed while still enabled must leave it here;
// erasing one that has already left does nothing.
Canvas::~Canvas() {
    std::erase(Enabled(), this);
}

void Canvas::OnEnable() {
    auto& all = Enabled();
    if (std::find(all.begin(), all.end(), this) == all.end()) all.push_back(this);
}

void Canvas::OnDisable() {
    std::erase(Enabled(), this);
}

// Creation sequences are unique, so the order is total and a plain sort (which needs no buffer,
// unlike a stable one) gives the same result every frame.
void Canvas::SortDrawOrder() {
    std::sort(Enabled().begin(), Enabled().end(), [](const Canvas* a, const Canvas* b) {
        if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
        return a->Sequence() < b->Sequence();
    });
}

bool Canvas::IsRoot() const {
    for (const Transform* t = Object().GetTransform().parent(); t; t = t->parent())
        if (t->Object().GetComponent<Canvas>()) return false;
    return true;
}

float Canvas::ScaleFactor() const {
    const CanvasScaler* scaler = Object().GetComponent<CanvasScaler>();
    return scaler ? scaler->ScaleFactor() : 1.0f;
}

UiLayout Canvas::ScreenLayout(const Scene& scene, float scaleFactor) {
    UiLayout l;
    l.rectSize = ScreenSizeOf(scene) / scaleFactor;
    const ScreenInsets& insets = scene.GetEngine().input.safeInsets;
    // Min is left and bottom, max is right and top. At scale 2 an inset of 60 pixels becomes 30
    // units.
    l.safeInsetMin = Vec2(std::max(insets.left, 0.0f), std::max(insets.bottom, 0.0f)) / scaleFactor;
    l.safeInsetMax = Vec2(std::max(insets.right, 0.0f), std::max(insets.top, 0.0f)) / scaleFactor;
    l.scale = Vec2(scaleFactor);
    return l;
}

UiLayout Canvas::RootLayout() const {
    return ScreenLayout(GetScene(), ScaleFactor());
}

Vec2 ScreenSizeOf(const Scene& scene) {
    const InputState& in = scene.GetEngine().input;
    return {static_cast<float>(in.screenWidth), static_cast<float>(in.screenHeight)};
}

Vec2 SafeSizeOf(const Scene& scene) {
    const ScreenInsets& insets = scene.GetEngine().input.safeInsets;
    const Vec2 cut(std::max(insets.left, 0.0f) + std::max(insets.right, 0.0f),
                   std::max(insets.top, 0.0f) + std::max(insets.bottom, 0.0f));
    const Vec2 screen = ScreenSizeOf(scene);
    // Without insets even a size of 0 passes unchanged, and ScaleFactorFor answers it with 1.
    // Insets larger than the screen leave 1 pixel, not a negative size.
    return cut == Vec2(0) ? screen : glm::max(screen - cut, Vec2(1));
}

float CanvasScaler::ScaleFactorFor(Vec2 screen) const {
    Vec2 ref = referenceResolution;
    // Negated so that a NaN size, which fails every comparison, also ends here.
    if (!(ref.x > 0 && ref.y > 0 && screen.x > 0 && screen.y > 0)) return 1.0f;
    float match = std::isfinite(matchWidthOrHeight) ? std::clamp(matchWidthOrHeight, 0.0f, 1.0f) : 0.0f;
    float logWidth = std::log2(screen.x / ref.x);
    float logHeight = std::log2(screen.y / ref.y);
    float scale = std::exp2(logWidth + (logHeight - logWidth) * match);
    // On a screen 1080 wide, scale 1.5 gives 720 units; a minimum of 1200 lowers the scale to 0.9,
    // and 1080 / 0.9 is 1200.
    if (minCanvasSize.x > 0) scale = std::min(scale, screen.x / minCanvasSize.x);
    if (minCanvasSize.y > 0) scale = std::min(scale, screen.y / minCanvasSize.y);
    return scale;
}

float CanvasScaler::ScaleFactor() const {
    return ScaleFactorFor(SafeSizeOf(GetScene()));
}

}  // namespace eng::ui

ENG_REGISTER_COMPONENT(eng::ui::Canvas, [](eng::TypeBuilder<eng::ui::Canvas>& t) {
    t.Field("sortingOrder", &eng::ui::Canvas::sortingOrder);
});
ENG_REGISTER_COMPONENT(eng::ui::CanvasScaler, [](eng::TypeBuilder<eng::ui::CanvasScaler>& t) {
    t.Field("referenceResolution", &eng::ui::CanvasScaler::referenceResolution)
        .Field("matchWidthOrHeight", &eng::ui::CanvasScaler::matchWidthOrHeight)
        .Field("minCanvasSize", &eng::ui::CanvasScaler::minCanvasSize);
});

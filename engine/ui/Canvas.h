// The root of an interface tree, and the scaler that maps its canvas units to screen pixels.
#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/RectTransform.h"

namespace eng {
class Scene;
}  // namespace eng

namespace eng::ui {

// A canvas covers the whole screen; its children are laid out in its canvas units. Canvases
// are drawn (and hit) in order of sortingOrder, then of creation; a later one is in front.
// A canvas below another canvas is laid out and drawn as part of the outer one.
class Canvas : public Component {
    ENG_COMPONENT(Canvas)
public:
    int sortingOrder = 0;

    ~Canvas() override;
    void OnEnable() override;
    void OnDisable() override;

    bool IsRoot() const;
    // Screen pixels per canvas unit, from the scaler on this object (1 without one).
    float ScaleFactor() const;
    UiLayout RootLayout() const;
    // The whole screen of the scene's engine, in units of 1/scaleFactor pixels.
    static UiLayout ScreenLayout(const Scene& scene, float scaleFactor);
    // Enabled canvases of every scene, sorted into draw order by the last SortDrawOrder call.
    static std::vector<Canvas*>& Enabled();
    static void SortDrawOrder();
};

// Scales the canvas with the screen against a reference resolution. The match value blends
// between following the screen's width (0) and its height (1); the blend is geometric, so a
// screen twice as wide and half as high as the reference keeps scale 1 at match 0.5.
// It is computed from the current screen size whenever it is read, so a resize applies at once;
// of the safe area's size where a notch or bars cut into the screen, so that all of the layout
// fits between them.
// minCanvasSize keeps the canvas at least that many units wide and high (0: no limit) by scaling
// it down further, so that a layout made for landscape keeps all of itself on a narrow or portrait
// screen.
class CanvasScaler : public Component {
    ENG_COMPONENT(CanvasScaler)
public:
    Vec2 referenceResolution{1920, 1080};
    float matchWidthOrHeight = 0;
    Vec2 minCanvasSize{0, 0};

    float ScaleFactorFor(Vec2 screenSize) const;
    float ScaleFactor() const;
};

Vec2 ScreenSizeOf(const Scene& scene);
// The screen less its safe insets, in pixels.
Vec2 SafeSizeOf(const Scene& scene);

}  // namespace eng::ui

/*
 * Turns anchors, pivot and offsets into a rect in canvas units plus a map from those units to
 * screen pixels. ComputeLayout climbs to a root canvas or a parentless object, then LayoutChild
 * applies one node at a time on the way back down. No result is kept here, so each GetScreenRect
 * call repeats the walk.
 */
#include "engine/ui/RectTransform.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/ui/Canvas.h"

namespace eng::ui {

ScreenRect UiLayout::Screen() const {
    Vec2 a = offset + scale * rectMin;
    Vec2 b = offset + scale * (rectMin + rectSize);
    // A negative scale mirrors the rect; keep min below max.
    return {glm::min(a, b), glm::abs(b - a)};
}

// Uses the current pivot, so set that first. Corners (10, 10) and (-10, -10) give sizeDelta -20
// and, with pivot 0.5, anchoredPosition 0: a margin of 10 all round.
void RectTransform::SetOffsets(Vec2 lowerLeft, Vec2 upperRight) {
    sizeDelta = upperRight - lowerLeft;
    anchoredPosition = lowerLeft + sizeDelta * pivot;
}

void RectTransform::SetStretch() {
    anchorMin = Vec2(0);
    anchorMax = Vec2(1);
    SetOffsets(Vec2(0), Vec2(0));
}

UiLayout LayoutChild(const UiLayout& parent, const RectTransform* rect, const GameObject& object) {
    if (!rect) return parent;
    Vec2 areaMin = parent.rectMin, areaSize = parent.rectSize;
    for (int a = 0; a < 2; ++a) {
        if (rect->anchorMin[a] <= 0 && rect->anchorMax[a] >= 1) continue;
        areaMin[a] += parent.safeInsetMin[a];
        areaSize[a] -= parent.safeInsetMin[a] + parent.safeInsetMax[a];
    }
    Vec2 anchorLow = areaMin + rect->anchorMin * areaSize;
    Vec2 anchorHigh = areaMin + rect->anchorMax * areaSize;
    Vec2 size = anchorHigh - anchorLow + rect->sizeDelta;
    const Transform& t = object.GetTransform();
    Vec2 pivotAt = anchorLow + (anchorHigh - anchorLow) * rect->pivot + rect->anchoredPosition +
                   Vec2(t.localPosition().x, t.localPosition().y);
    Vec2 s(t.localScale().x, t.localScale().y);
    UiLayout out;
    out.rectMin = pivotAt - rect->pivot * size;
    out.rectSize = size;
    // Scaling about the pivot: pixel = offset + scale * (pivotAt + s * (p - pivotAt)).
    out.offset = parent.offset + parent.scale * pivotAt * (Vec2(1) - s);
    out.scale = parent.scale * s;
    // What of the child still lies under the parent's insets; none where the parent has none.
    for (int a = 0; a < 2; ++a) {
        if (parent.safeInsetMin[a] > 0) {
            // With the parent at 0 and an inset of 40, a child starting at 10 has 30 under it; one
            // starting at 100 gets -60, clamped to 0.
            const float under = parent.rectMin[a] + parent.safeInsetMin[a] - out.rectMin[a];
            // A sizeDelta below minus the anchor span makes size negative; the inner max keeps the
            // clamp's upper bound from falling below its lower one, which std::clamp does not
            // allow.
            out.safeInsetMin[a] = std::clamp(under, 0.0f, std::max(size[a], 0.0f));
        }
        if (parent.safeInsetMax[a] > 0) {
            const float under =
                out.rectMin[a] + size[a] - (parent.rectMin[a] + parent.rectSize[a] - parent.safeInsetMax[a]);
            // Limited to what the lower inset left over, so the two together never exceed the
            // child's size.
            out.safeInsetMax[a] = std::clamp(under, 0.0f, std::max(size[a] - out.safeInsetMin[a], 0.0f));
        }
    }
    return out;
}

UiLayout ComputeLayout(const GameObject& object) {
    // Ends the recursion: a root canvas supplies its own layout, and its RectTransform is not
    // applied.
    if (const Canvas* canvas = object.GetComponent<Canvas>(); canvas && canvas->IsRoot())
        return canvas->RootLayout();
    const Transform* parent = object.GetTransform().parent();
    UiLayout base = parent ? ComputeLayout(parent->Object()) : Canvas::ScreenLayout(object.GetScene(), 1.0f);
    return LayoutChild(base, object.GetComponent<RectTransform>(), object);
}

ScreenRect RectTransform::GetScreenRect() const {
    return ComputeLayout(Object()).Screen();
}

}  // namespace eng::ui

ENG_REGISTER_COMPONENT(eng::ui::RectTransform, [](eng::TypeBuilder<eng::ui::RectTransform>& t) {
    t.Field("anchorMin", &eng::ui::RectTransform::anchorMin)
        .Field("anchorMax", &eng::ui::RectTransform::anchorMax)
        .Field("pivot", &eng::ui::RectTransform::pivot)
        .Field("anchoredPosition", &eng::ui::RectTransform::anchoredPosition)
        .Field("sizeDelta", &eng::ui::RectTransform::sizeDelta);
});

// Rect layout of an interface node relative to its parent's rect.
//
// Units are canvas units (screen pixels divided by the canvas scale factor); the screen rect
// is in pixels with the origin at the bottom-left corner and y up, like the pointer.
// anchorMin/anchorMax are fractions of the parent rect; equal anchors pin a point, different
// ones stretch. sizeDelta is the size beyond the anchors' span; anchoredPosition places the
// pivot relative to the anchors' pivot-weighted reference point.
// The object's Transform adds to this: localPosition (x, y) moves the rect in canvas units and
// localScale (x, y) scales it and its children about the pivot, so that animations on the
// transform (pop-in, bob) work on interface objects too.
#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace eng {
class GameObject;
}  // namespace eng

namespace eng::ui {

struct ScreenRect {
    Vec2 min{0};
    Vec2 size{0};
    Vec2 max() const { return min + size; }
    Vec2 center() const { return min + size * 0.5f; }
    bool Contains(Vec2 p) const {
        return p.x >= min.x && p.y >= min.y && p.x <= min.x + size.x && p.y <= min.y + size.y;
    }
};

// A node's rect in its own canvas units and the map from those units to screen pixels:
// pixel = offset + scale * point. The safe insets are the parts of the rect, in from its lower-left
// and its upper-right corner, that lie under the screen's notch or bars.
struct UiLayout {
    Vec2 rectMin{0};
    Vec2 rectSize{0};
    Vec2 safeInsetMin{0};
    Vec2 safeInsetMax{0};
    Vec2 offset{0};
    Vec2 scale{1};
    ScreenRect Screen() const;
};

class RectTransform : public Component {
    ENG_COMPONENT(RectTransform)
public:
    Vec2 anchorMin{0.5f};
    Vec2 anchorMax{0.5f};
    Vec2 pivot{0.5f};
    Vec2 anchoredPosition{0};
    Vec2 sizeDelta{100, 100};

    // Edges relative to the anchors: offsetMin is the lower-left corner's distance from the
    // lower-left anchor, offsetMax the upper-right corner's from the upper-right anchor.
    Vec2 offsetMin() const { return anchoredPosition - sizeDelta * pivot; }
    Vec2 offsetMax() const { return anchoredPosition + sizeDelta * (Vec2(1) - pivot); }
    void SetOffsets(Vec2 lowerLeft, Vec2 upperRight);
    // Stretches over the whole parent.
    void SetStretch();

    // The rect in screen pixels, computed now from the canvas and every parent.
    ScreenRect GetScreenRect() const;
};

// Layout of a child inside its parent's layout. `rect` is null for an object that has no
// RectTransform: it takes its parent's rect unchanged. On an axis where the child's anchors span
// the whole parent it is placed against the parent's whole rect (a background reaches under a
// notch); otherwise against the part of it inside the safe area, so that a control anchored to
// an edge stays clear of the notch.
UiLayout LayoutChild(const UiLayout& parent, const RectTransform* rect, const GameObject& object);
// Layout of any interface object, walking up to its root canvas (or the bare screen).
UiLayout ComputeLayout(const GameObject& object);

}  // namespace eng::ui
